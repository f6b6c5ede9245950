// The payload archive "data.zip", opened for one walk over its entries.
#pragma once

#include <wx/arrstr.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <memory>

#include "payload/entry_name.h"

class PayloadArchive {
  public:
    // Opens the file read-only; a file that cannot be opened leaves the archive closed, with
    // the stream's own diagnostic on standard error and nothing else.
    explicit PayloadArchive(const wxString& path);

    bool IsOpen() const { return Zip != nullptr; }
    const wxString& Path() const { return ArchivePath; }

    // The number of entries the archive's end record declares.
    int DeclaredEntries() const { return Zip ? Zip->GetTotalEntries() : 0; }

    // The next entry in central-directory order, or null at the end of the walk.
    std::unique_ptr<wxZipEntry> NextEntry();
    int EntriesSeen() const { return Seen; }

    // After the walk: true when it ended before every declared entry was delivered, on a read
    // error or a damaged directory.
    bool WalkBrokeOff() const;

    // The reader that decompresses the current entry.
    wxZipInputStream& Data() { return *Zip; }

  private:
    wxString ArchivePath;
    wxFileInputStream File;
    std::unique_ptr<wxZipInputStream> Zip;
    int Seen = 0;
};

// The parsed name of an entry the installer wants, with its target directory. False for an
// entry outside the format or not selected.
bool SelectEntry(const wxZipEntry& entry, int components, int platform,
                 const wxArrayString& targetDirs, PayloadEntryName& name);
