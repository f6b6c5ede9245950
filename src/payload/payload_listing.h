// mkpayload's listing of a payload archive: each entry with its target path and, for given
// component and platform bits, whether the installer would select it.
#pragma once

#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/string.h>

#include <optional>
#include <vector>

#include "payload/entry_name.h"

struct ListedEntry {
    wxString Name;  // as the installer's zip reader reports it
    bool InFormat = false;
    PayloadEntryName Parsed;
    bool IsDir = false;  // a directory entry, which the installer cannot copy
    int Mode = 0;
    int Type = 0;  // the mode's type bits, 0 where the archive keeps none
    wxFileOffset Size = 0;
    wxDateTime Time;
};

struct PayloadSelection {
    int Components = 0;
    int Platform = 0;
};

// Reads the archive's directory the way the installer does; false with error when it cannot.
bool ReadPayloadListing(const wxString& archive, std::vector<ListedEntry>& entries,
                        wxString& error);

// The path the installer writes the entry to, or "" when it gives the entry no place.
wxString InstallationPath(const ListedEntry& entry);

bool IsSelectedBy(const ListedEntry& entry, const PayloadSelection& selection);

// What the entry is stored as, by its type bits: "a symbolic link", "a directory", "a special
// file", or "a regular file" where it keeps none.
wxString StoredKindText(const ListedEntry& entry);

// One line per entry and a closing summary; the selection column only when a selection is given.
wxString FormatPayloadListing(const std::vector<ListedEntry>& entries,
                              const std::optional<PayloadSelection>& selection);
