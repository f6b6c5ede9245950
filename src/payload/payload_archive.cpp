// The payload archive: opening it and walking its central directory.
#include "payload/payload_archive.h"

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

PayloadArchive::PayloadArchive(const wxString& path) : ArchivePath(path), File(path) {
    if (File.IsOk()) Zip = std::make_unique<wxZipInputStream>(File);
}

std::unique_ptr<wxZipEntry> PayloadArchive::NextEntry() {
    if (!Zip) return nullptr;
    std::unique_ptr<wxZipEntry> entry(Zip->GetNextEntry());
    if (entry) ++Seen;
    return entry;
}

bool PayloadArchive::WalkBrokeOff() const {
    if (!Zip) return false;
    wxStreamError error = Zip->GetLastError();
    bool readError = error != wxSTREAM_NO_ERROR && error != wxSTREAM_EOF;
    return readError || Seen < Zip->GetTotalEntries();
}

bool SelectEntry(const wxZipEntry& entry, int components, int platform,
                 const wxArrayString& targetDirs, PayloadEntryName& name) {
    return ParseEntryName(entry.GetInternalName(), name) &&
           IsSelected(name, components, platform, targetDirs.size());
}
