// Entries looked at with lstat, so that a link is seen as a link.
#include "os/entry_kind.h"

#include <sys/stat.h>

namespace {

bool LookAt(const wxString& path, struct stat& entry) {
    return lstat(FsPath(path).c_str(), &entry) == 0;
}

}  // namespace

std::string FsPath(const wxString& path) {
    std::string bytes(path.fn_str());
    while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
    return bytes;
}

wxString ShownPath(const std::string& path) {
    wxString shown(path.c_str(), *wxConvFileName);
    return shown.empty() ? wxString::From8BitData(path.c_str()) : shown;
}

bool EntryExists(const wxString& path) {
    struct stat entry;
    return LookAt(path, entry);
}

bool IsLink(const wxString& path) {
    struct stat entry;
    return LookAt(path, entry) && S_ISLNK(entry.st_mode);
}

bool IsRealDirectory(const wxString& path) {
    struct stat entry;
    return LookAt(path, entry) && S_ISDIR(entry.st_mode);
}

bool LeadsToRegularFile(const wxString& path) {
    struct stat entry;
    return stat(FsPath(path).c_str(), &entry) == 0 && S_ISREG(entry.st_mode);
}
