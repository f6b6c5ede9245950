// The payload archive "data.zip", opened for one walk over its entries.
#pragma once

#include <sys/stat.h>
#include <wx/arrstr.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "os/local_time_zone.h"
#include "payload/entry_data.h"
#include "payload/entry_name.h"

// The payload file as the zip reader sees it. The reader takes the central directory a few
// bytes at a time and asks the file's length, kind and position at every entry: reads are served
// from a window read ahead with positioned reads, and since the archive does not change while it
// is read, the length and kind are kept and the position is tracked here rather than asked of the
// system each time.
class PayloadFile : public wxFileInputStream {
  public:
    explicit PayloadFile(const wxString& path);

    wxFileOffset GetLength() const override { return Length; }
    bool IsSeekable() const override { return Seekable; }

    // Size bytes from offset, from the window when it holds them, without moving the position the
    // reader reads at. False when they are not all there.
    bool ReadAt(wxFileOffset offset, unsigned char* bytes, size_t size);

  protected:
    size_t OnSysRead(void* buffer, size_t size) override;
    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override;
    wxFileOffset OnSysTell() const override { return Position; }

  private:
    bool FillWindow();

    wxFileOffset Length = wxInvalidOffset;
    wxFileOffset Position = wxInvalidOffset;
    bool Seekable = false;
    std::vector<char> Window;
    wxFileOffset WindowStart = 0;
    size_t WindowFill = 0;
};

// Entry names decoded as file names are (UTF-8, whatever the locale), so that a name is installed
// under its own bytes. A name that does not decode keeps its ASCII bytes and gets U+FFFD for each
// other byte, so that it still reaches the selection and can be reported instead of vanishing.
class EntryNameConv : public wxMBConv {
  public:
    size_t ToWChar(wchar_t* dst, size_t dstLen, const char* src,
                   size_t srcLen = wxNO_LEN) const override;
    size_t FromWChar(char* dst, size_t dstLen, const wchar_t* src,
                     size_t srcLen = wxNO_LEN) const override;
    wxMBConv* Clone() const override { return new EntryNameConv; }
};

// True for a name whose bytes are not a file name (not UTF-8).
bool IsUndecodable(const wxString& name);
// The name with every byte that did not decode shown as "?".
wxString Shown(const wxString& name);

class PayloadArchive {
  public:
    // Opens the file read-only after its end record has been found intact. A file that cannot be
    // opened, or whose end record is missing or damaged, leaves the archive closed.
    explicit PayloadArchive(const wxString& path);

    bool IsOpen() const { return Zip != nullptr; }
    const wxString& Path() const { return ArchivePath; }

    // The number of entries the archive's end record declares.
    int DeclaredEntries() const {
        return static_cast<int>(std::min<uint64_t>(Declared, std::numeric_limits<int>::max()));
    }

    // The next entry in central-directory order, or null at the end of the walk. The walk ends
    // after one entry more than the end record declares, which the file's length bounds.
    std::unique_ptr<wxZipEntry> NextEntry();

    // After the walk: true when it delivered another number of entries than the end record
    // declares, or ended on a read error or a damaged directory.
    bool WalkBrokeOff() const;

    // False for an entry whose sizes or offset cannot be true of this archive; its data never
    // reads whole.
    bool NumbersFit(const wxZipEntry& entry) const { return Data && Data->NumbersFit(entry); }
    // False for an entry the installer's reader refuses by its central directory record alone.
    bool MayRead(const wxZipEntry& entry) const { return Data && Data->MayRead(entry); }

    // The data of an entry of this walk, read, inflated and checked by the installer itself.
    EntryDataOutcome ReadData(const wxZipEntry& entry, const EntryData::Sink& sink) {
        return Data->Read(entry, sink);
    }

  private:
    void RestoreTypeBits(wxZipEntry& entry);

    // The reader converts each entry's time as a local time. Made first and ended last; the
    // copy's writing thread starts after the archive is made and ends before it is.
    LocalTimeZonePin ZonePin;
    wxString ArchivePath;
    uint64_t Declared = 0;
    // Where the central directory record of the next entry lies; empty once it is not known.
    std::optional<uint64_t> NextRecord;
    EntryNameConv NameConv;
    std::unique_ptr<PayloadFile> File;
    std::unique_ptr<wxZipInputStream> Zip;
    std::unique_ptr<EntryData> Data;
    uint64_t Seen = 0;
};

// The entry's permission and type bits: zip tools on Unix keep them in the upper half of the
// external attributes, whatever system the archive names as its maker.
inline int UnixMode(const wxZipEntry& entry) {
    return static_cast<int>(entry.GetExternalAttributes() >> 16);
}

// The type bits of the entry's mode; 0 where the writer kept only the permission bits or no Unix
// mode at all, which is a file.
inline int UnixType(const wxZipEntry& entry) {
    return UnixMode(entry) & S_IFMT;
}

// The type bits of a regular file: a symbolic link's data is the text of the link, never the
// content of the file it names.
inline bool IsFileType(int type) {
    return type == 0 || type == S_IFREG;
}

inline bool IsStoredAsFile(const wxZipEntry& entry) {
    return IsFileType(UnixType(entry));
}

// The parsed name of an entry the installer wants, with its target directory. False for an
// entry outside the format or not selected.
bool SelectEntry(const wxZipEntry& entry, int components, int platform,
                 const wxArrayString& targetDirs, PayloadEntryName& name);
