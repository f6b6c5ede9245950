// Payload archive writer for mkpayload.
#include "payload/payload_writer.h"

#include <sys/stat.h>
#include <wx/datetime.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>
#include <wx/zstream.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "os/file_io.h"
#include "os/target_file.h"

namespace {

constexpr mode_t ArchiveMode = 0644;  // set-id and sticky bits are not carried into a package

struct SourceAttributes {
    int Mode = 0;
    time_t ModificationTime = 0;
};

bool ReadAttributes(const wxString& path, SourceAttributes& attributes) {
    struct stat info;
    if (stat(path.fn_str(), &info) != 0) return false;
    attributes.Mode = info.st_mode & PermissionBits;
    attributes.ModificationTime = info.st_mtime;
    return true;
}

// Zip stores local time with two-second steps between 1980 and 2107; times outside are clamped
// rather than wrapped into nonsense.
wxDateTime ArchiveTime(time_t modificationTime) {
    const wxDateTime earliest(1, wxDateTime::Jan, 1980, 0, 0, 0);
    const wxDateTime latest(31, wxDateTime::Dec, 2107, 23, 59, 58);
    wxDateTime time(modificationTime);
    if (time.IsEarlierThan(earliest)) return earliest;
    if (time.IsLaterThan(latest)) return latest;
    return time;
}

wxZipEntry* MakeEntry(const ManifestEntry& line, const SourceAttributes& attributes) {
    auto* entry = new wxZipEntry(line.EntryName(), ArchiveTime(attributes.ModificationTime));
    entry->SetSystemMadeBy(wxZIP_SYSTEM_UNIX);
    entry->SetMode(attributes.Mode);
    // The file type as well, so that other zip tools show a regular file.
    entry->SetExternalAttributes(entry->GetExternalAttributes() | (wxUint32(S_IFREG) << 16));
    entry->SetMethod(wxZIP_METHOD_DEFLATE);
    return entry;
}

bool AddSourceData(const wxString& source, wxZipOutputStream& zip) {
    wxFFileInputStream input(source);
    if (!input.IsOk()) return false;
    std::vector<char> block(CopyBlockSize);
    while (true) {
        input.Read(block.data(), block.size());
        const size_t count = input.LastRead();
        if (count > 0 && zip.Write(block.data(), count).LastWrite() != count) return false;
        if (input.Eof()) return true;
        if (input.GetLastError() != wxSTREAM_NO_ERROR || count == 0) return false;
    }
}

bool AddEntry(const ManifestEntry& line, wxZipOutputStream& zip, wxString& error) {
    SourceAttributes attributes;
    if (!ReadAttributes(line.SourcePath, attributes)) {
        error = wxString::Format("line %d: source file %s: %s", line.Line, line.SourcePath,
                                 strerror(errno));
        return false;
    }
    if (!zip.PutNextEntry(MakeEntry(line, attributes)) || !AddSourceData(line.SourcePath, zip) ||
        !zip.CloseEntry()) {
        error = wxString::Format("line %d: cannot copy %s into the archive", line.Line,
                                 line.SourcePath);
        return false;
    }
    return true;
}

// The archive goes through the whole-file writer; it is seekable, so that the zip stream fills
// in each entry's sizes in its header as with any file.
class TargetFileStream : public wxOutputStream {
  public:
    explicit TargetFileStream(TargetFile& file) : File(file) {}
    bool IsSeekable() const override { return true; }

  protected:
    size_t OnSysWrite(const void* buffer, size_t size) override {
        if (File.Write(static_cast<const char*>(buffer), size)) return size;
        m_lasterror = wxSTREAM_WRITE_ERROR;
        return 0;
    }
    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override {
        const int whence = mode == wxFromStart ? SEEK_SET : mode == wxFromEnd ? SEEK_END : SEEK_CUR;
        const off_t position = File.Seek(static_cast<off_t>(offset), whence);
        return position < 0 ? wxInvalidOffset : static_cast<wxFileOffset>(position);
    }
    wxFileOffset OnSysTell() const override { return File.Seek(0, SEEK_CUR); }

  private:
    TargetFile& File;
};

// The zip stream finishes the central directory when it closes, so it must be gone before the
// temporary file is committed or discarded.
bool WriteArchive(const std::vector<ManifestEntry>& entries, wxOutputStream& file,
                  wxString& error) {
    wxZipOutputStream zip(file, wxZ_BEST_COMPRESSION);
    for (const ManifestEntry& line : entries)
        if (!AddEntry(line, zip, error)) return false;
    return zip.Close();
}

}  // namespace

bool WritePayload(const std::vector<ManifestEntry>& entries, const wxString& output,
                  wxString& error) {
    wxLogNull quiet;  // every failure is reported through error, once
    TargetFile file(FailureReport::Quiet);
    if (!file.Create(output, ArchiveMode, TargetMode::Exact)) {
        error = file.Failure();
        return false;
    }
    bool written;
    {
        TargetFileStream stream(file);
        written = WriteArchive(entries, stream, error);
    }
    if (written && file.Commit()) return true;
    // A failed write of the file itself is the more telling reason.
    if (!file.Failure().empty()) error = file.Failure();
    if (error.empty()) error = "cannot write " + output;
    return false;
}
