// The payload archive: opening it and walking its central directory.
#include "payload/payload_archive.h"

#include <cstring>

#include "payload/end_record.h"

namespace {
const wchar_t Undecoded = 0xfffd;
}

size_t EntryNameConv::ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen) const {
    size_t decoded = wxConvLocal.ToWChar(dst, dstLen, src, srcLen);
    if (decoded != wxCONV_FAILED) return decoded;
    // Byte by byte; the terminating NUL counts when the length was left to be found.
    size_t length = srcLen == wxNO_LEN ? strlen(src) + 1 : srcLen;
    if (!dst) return length;
    if (dstLen < length) return wxCONV_FAILED;
    for (size_t i = 0; i < length; ++i) {
        unsigned char byte = static_cast<unsigned char>(src[i]);
        dst[i] = byte < 0x80 ? static_cast<wchar_t>(byte) : Undecoded;
    }
    return length;
}

size_t EntryNameConv::FromWChar(char* dst, size_t dstLen, const wchar_t* src, size_t srcLen) const {
    return wxConvLocal.FromWChar(dst, dstLen, src, srcLen);
}

bool IsUndecodable(const wxString& name) {
    return name.Find(Undecoded) != wxNOT_FOUND;
}

wxString Shown(const wxString& name) {
    wxString shown = name;
    shown.Replace(wxString(Undecoded), wxT("?"));
    return shown;
}

PayloadFile::PayloadFile(const wxString& path) : wxFileInputStream(path) {
    if (!IsOk()) return;
    Length = wxFileInputStream::GetLength();
    Seekable = wxFileInputStream::IsSeekable();
    Position = wxFileInputStream::OnSysTell();
}

size_t PayloadFile::OnSysRead(void* buffer, size_t size) {
    size_t count = wxFileInputStream::OnSysRead(buffer, size);
    if (Position != wxInvalidOffset) Position += static_cast<wxFileOffset>(count);
    return count;
}

wxFileOffset PayloadFile::OnSysSeek(wxFileOffset offset, wxSeekMode mode) {
    wxFileOffset reached = wxFileInputStream::OnSysSeek(offset, mode);
    Position = reached != wxInvalidOffset ? reached : wxFileInputStream::OnSysTell();
    return reached;
}

// The end record is looked at first: a file that is not an archive at all (a FIFO among them)
// is never handed to the reader.
PayloadArchive::PayloadArchive(const wxString& path) : ArchivePath(path) {
    std::optional<uint64_t> declared = DeclaredEntryCount(path);
    if (!declared) return;
    Declared = *declared;
    File = std::make_unique<PayloadFile>(path);
    if (!File->IsOk()) return;
    Zip = std::make_unique<wxZipInputStream>(*File, NameConv);
    Data = std::make_unique<EntryData>(path);
}

std::unique_ptr<wxZipEntry> PayloadArchive::NextEntry() {
    if (!Zip || Seen > Declared) return nullptr;
    std::unique_ptr<wxZipEntry> entry(Zip->GetNextEntry());
    if (entry) ++Seen;
    return entry;
}

bool PayloadArchive::WalkBrokeOff() const {
    if (!Zip) return false;
    wxStreamError error = Zip->GetLastError();
    bool readError = error != wxSTREAM_NO_ERROR && error != wxSTREAM_EOF;
    return readError || Seen != Declared;
}

bool SelectEntry(const wxZipEntry& entry, int components, int platform,
                 const wxArrayString& targetDirs, PayloadEntryName& name) {
    return ParseEntryName(entry.GetInternalName(), name) &&
           IsSelected(name, components, platform, targetDirs.size());
}
