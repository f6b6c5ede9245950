// The branding of a run: the placeholder table with the OEM values and the product title.
#pragma once

#include <wx/string.h>

#include "branding/placeholders.h"

struct Branding {
    PlaceholderMap Placeholders;
};

// The built-in OEM values, and the product title of the package's own OEM information file.
Branding PackageBranding();

// Replaces the product title with the one of the OEM information file in dir; the default title
// when there is none.
void ReadProductTitle(Branding& branding, const wxString& dir);

// text with every "<NAME>" the table knows replaced.
wxString ExpandPlaceholders(const Branding& branding, const wxString& text);
