// The payload archive "data.zip", opened for one walk over its entries.
#pragma once

#include <wx/arrstr.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <memory>

#include "payload/entry_name.h"

// The payload file as the zip reader sees it: reads and seeks go straight to the file, without a
// buffer. The reader asks for the file's length, kind and position at every entry; the archive
// does not change while it is read, so those answers are kept here rather than asked of the
// system each time.
class PayloadFile : public wxFileInputStream {
  public:
    explicit PayloadFile(const wxString& path);

    wxFileOffset GetLength() const override { return Length; }
    bool IsSeekable() const override { return Seekable; }

  protected:
    size_t OnSysRead(void* buffer, size_t size) override;
    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override;
    wxFileOffset OnSysTell() const override { return Position; }

  private:
    wxFileOffset Length = wxInvalidOffset;
    wxFileOffset Position = wxInvalidOffset;
    bool Seekable = false;
};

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

    // After the walk: true when it ended before every declared entry was delivered, on a read
    // error or a damaged directory.
    bool WalkBrokeOff() const;

    // The reader that decompresses the current entry.
    wxZipInputStream& Data() { return *Zip; }

  private:
    wxString ArchivePath;
    PayloadFile File;
    std::unique_ptr<wxZipInputStream> Zip;
    int Seen = 0;
};

// The entry's permission and type bits: zip tools on Unix keep them in the upper half of the
// external attributes, whatever system the archive names as its maker.
inline int UnixMode(const wxZipEntry& entry) {
    return static_cast<int>(entry.GetExternalAttributes() >> 16);
}

// The parsed name of an entry the installer wants, with its target directory. False for an
// entry outside the format or not selected.
bool SelectEntry(const wxZipEntry& entry, int components, int platform,
                 const wxArrayString& targetDirs, PayloadEntryName& name);
