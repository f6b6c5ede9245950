// Entries looked at with lstat, so that a link is seen as a link.
#include "os/entry_kind.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

// Turns paths into the kernel's bytes and back, and answers questions about the entry they name.
// Queries on a wxString path go through FsPath; those that ask about the entry itself share
// LookAt, while LeadsToRegularFile follows links with stat. A failed lookup of any kind counts as
// "no".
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
    // A failed conversion leaves the string empty; each byte is then shown as one character.
    return shown.empty() ? wxString::From8BitData(path.c_str()) : shown;
}

void UseUtf8FileNames() {
    wxConvFileName = &wxConvUTF8;
}

std::optional<wxString> PathFromBytes(const char* bytes) {
    const wxString path(bytes, *wxConvFileName);
    const wxCharBuffer back = path.fn_str();
    // Bytes that cannot be decoded give an empty path, which does not match the input either.
    if (!back.data() || std::strcmp(back.data(), bytes) != 0) return std::nullopt;
    return path;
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

bool IsLinkInto(const std::string& path, const std::string& dir) {
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    // readlink also fails on an entry that is no link. An empty dir would be a prefix of every
    // target.
    if (length < 0 || dir.empty()) return false;
    const std::string named(target.data(), static_cast<size_t>(length));
    // The prefix must end at a component boundary: for dir "/opt/capi" the target "/opt/capi/lib"
    // passes, while "/opt/capi2" has '2' where the '/' must be.
    if (named.compare(0, dir.size(), dir) != 0 ||
        (named.size() != dir.size() && named[dir.size()] != '/')) {
        return false;
    }
    // A ".." after the directory's path leads out of it again, anywhere at all.
    return (named.substr(dir.size()) + "/").find("/../") == std::string::npos;
}

bool IsDanglingLinkInto(const std::string& path, const std::string& dir) {
    struct stat target;
    // stat follows the whole chain of links, so a link to another dangling link counts too.
    return IsLinkInto(path, dir) && stat(path.c_str(), &target) != 0;
}
