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
#include "os/replacing_file.h"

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

bool CopyData(const wxString& source, wxZipOutputStream& zip) {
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
    if (!zip.PutNextEntry(MakeEntry(line, attributes)) || !CopyData(line.SourcePath, zip) ||
        !zip.CloseEntry()) {
        error = wxString::Format("line %d: cannot copy %s into the archive", line.Line,
                                 line.SourcePath);
        return false;
    }
    return true;
}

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
    ReplacingFile file;
    if (!file.Create(output, error)) return false;
    wxFileOutputStream stream(file.File());
    if (!WriteArchive(entries, stream, error)) {
        // A failed write of the file itself is the more telling reason.
        if (!file.WriteFailure().empty()) error = file.WriteFailure();
        if (error.empty()) error = "cannot write " + output;
        return false;
    }
    return file.Commit(ArchiveMode, error);
}
