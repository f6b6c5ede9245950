// The payload's entry-name format "DIR/COMPONENTS/PLATFORM/NAME" and the selection rule.
#pragma once

#include <wx/string.h>

#include <cstddef>

struct PayloadEntryName {
    long Directory = 0;
    long Components = 0;
    long Platform = 0;
    wxString FileName;
};

// Reads the three hexadecimal numbers and the file name (the fourth segment; later segments are
// ignored). False when the name lies outside the format: fewer than three number segments, or a
// number segment without a leading hexadecimal number, negative or out of range. Such an entry
// is never selected.
bool ParseEntryName(const wxString& name, PayloadEntryName& entry);

// Wanted by one of the components, possible on this platform, and aimed at one of the dirCount
// target directories.
bool IsSelected(const PayloadEntryName& entry, int components, int platform, size_t dirCount);

// A file name that names a new entry inside its directory: not empty, not "." or "..". The name
// never holds a "/", since the format ends it there.
bool IsPlainFileName(const wxString& fileName);
