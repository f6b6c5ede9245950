// The payload archive: opening it and walking its central directory.
#include "payload/payload_archive.h"

PayloadArchive::PayloadArchive(const wxString& path) : ArchivePath(path), File(path) {
    // The file stream stays unbuffered: the zip reader seeks, and it reads data in large blocks
    // of its own.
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
