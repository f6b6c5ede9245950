// The payload's entry-name format "DIR/COMPONENTS/PLATFORM/NAME" and the selection rule.
#pragma once

#include <wx/string.h>

struct PayloadEntryName {
    long Directory = 0;
    long Components = 0;
    long Platform = 0;
    wxString FileName;
};

// False when the name lies outside the format; such an entry is never selected.
bool ParseEntryName(const wxString& name, PayloadEntryName& entry);

bool IsSelected(const PayloadEntryName& entry, int components, int platform, size_t dirCount);
