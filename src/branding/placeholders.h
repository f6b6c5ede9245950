// Placeholder expansion: "<NAME>" in a text replaced from the installer's table.
#pragma once

#include <wx/hashmap.h>
#include <wx/string.h>

using PlaceholderMap = wxStringToStringHashMap;

// A title that reaches its own placeholder again after its first character would expand without
// end; no real text comes near this many values inserted in one call.
constexpr int MaxPlaceholderSubstitutions = 100;

wxString ExpandPlaceholderText(const PlaceholderMap& table, const wxString& text);
