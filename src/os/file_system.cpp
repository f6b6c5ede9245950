// File operations shared by the deployment steps: a copy that only happens when there is
// something to copy, and the move of a system directory's entries into the backup tree.
#include "os/file_system.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "os/entry_kind.h"
#include "os/entry_move.h"
#include "os/file_copy.h"

wxArrayString MatchingEntries(const wxString& dir, const wxString& pattern) {
    wxArrayString names;
    for (const std::string& name : MatchingNames(FsPath(dir), FsPath(pattern))) {
        names.Add(ShownPath(name));
    }
    return names;
}

std::vector<std::string> MatchingNames(const std::string& dir, const std::string& pattern) {
    std::vector<std::string> names;
    DIR* listing = opendir(dir.c_str());
    if (!listing) return names;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
        // Followed here, so that a link to a directory is left out like a directory.
        struct stat st;
        if (stat((dir + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        names.push_back(name);
    }
    closedir(listing);
    return names;
}

namespace {
bool CopiedOrMissing(CopyResult result) {
    return result == CopyResult::Copied || result == CopyResult::SourceMissing;
}
}  // namespace

bool CopyIfExists(const wxString& source, const wxString& destination) {
    return CopiedOrMissing(CopyRegularFile(source, destination));
}

bool CopyIfExists(const wxString& source, const wxString& destination, int mode) {
    return CopiedOrMissing(CopyRegularFile(source, destination, mode));
}

std::vector<std::string> BackupFiles(const wxString& dir, const wxString& backupDir,
                                     const wxString& pattern, const wxString& ownDir) {
    const std::string from = FsPath(dir);
    std::vector<std::string> names;
    for (const std::string& name : MatchingNames(from, FsPath(pattern))) {
        if (!IsDanglingLinkInto(from + "/" + name, FsPath(ownDir))) names.push_back(name);
    }
    if (names.empty()) return {};

    // A backup directory that cannot be made fails each move below, which reports it.
    static_cast<void>(MakeDirectoriesBelow(ownDir, backupDir));
    return MoveEntries(from, FsPath(backupDir), names);
}

bool MakeSymlink(const wxString& link, const wxString& target) {
    return symlink(target.fn_str(), link.fn_str()) == 0;
}

namespace {
// Root later runs scripts out of these directories: a careless umask must not leave them open
// to everyone, nor a strict one close them to the users of the tools. A directory that keeps the
// umask's mode was not made as asked.
bool SetDirectoryMode(const std::string& path) {
    if (chmod(path.c_str(), DirectoryMode) == 0) return true;
    wxLogSysError(wxT("can't create directory '%s'"), ShownPath(path));
    return false;
}
}  // namespace

bool MakeDirectory(const wxString& dir) {
    const std::string path = FsPath(dir);
    if (mkdir(path.c_str(), DirectoryMode) != 0) {
        wxLogSysError(wxT("can't create directory '%s'"), dir);
        return false;
    }
    return SetDirectoryMode(path);
}

// Each missing component is made in turn; one that exists, as a directory or a link to one, is
// left as it is.
bool MakeDirectories(const wxString& dir) {
    const std::string path = FsPath(dir);
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), DirectoryMode) == 0) {
            if (!SetDirectoryMode(part)) return false;
        } else if (errno != EEXIST) {
            wxLogSysError(wxT("can't create directory '%s'"), ShownPath(part));
            return false;
        }
        if (slash == std::string::npos) break;
    }
    return wxDirExists(dir);
}

namespace {
// The parts of path below root, each as a whole path, nearest first; none when path is not below
// root.
std::vector<std::string> PartsBelow(const std::string& root, const std::string& path) {
    std::vector<std::string> parts;
    if (root.empty() || path.size() <= root.size() || path.compare(0, root.size(), root) != 0 ||
        path[root.size()] != '/') {
        return parts;
    }
    for (size_t slash = path.find('/', root.size() + 1);; slash = path.find('/', slash + 1)) {
        parts.push_back(path.substr(0, slash));
        if (slash == std::string::npos) break;
    }
    return parts;
}
}  // namespace

// A link in place of a directory below root was not made by the installer: it goes, and a
// directory of the installer's own takes its place. Root itself may be a link (an administrator
// may have moved the product directory).
bool MakeDirectoriesBelow(const wxString& root, const wxString& dir) {
    const std::vector<std::string> parts = PartsBelow(FsPath(root), FsPath(dir));
    if (parts.empty()) return MakeDirectories(dir);  // root itself, or a directory outside it
    if (!MakeDirectories(root)) return false;
    for (const std::string& part : parts) {
        struct stat entry;
        if (lstat(part.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode) &&
            unlink(part.c_str()) != 0) {
            wxLogSysError(wxT("File '%s' couldn't be removed"), ShownPath(part));
            return false;
        }
        if (mkdir(part.c_str(), DirectoryMode) == 0) {
            if (!SetDirectoryMode(part)) return false;
        } else if (errno != EEXIST || lstat(part.c_str(), &entry) != 0 || !S_ISDIR(entry.st_mode)) {
            wxLogSysError(wxT("can't create directory '%s'"), ShownPath(part));
            return false;
        }
    }
    return true;
}

bool IsRealDirectoryBelow(const wxString& root, const wxString& dir) {
    for (const std::string& part : PartsBelow(FsPath(root), FsPath(dir))) {
        struct stat entry;
        if (lstat(part.c_str(), &entry) != 0 || !S_ISDIR(entry.st_mode)) return false;
    }
    return wxDirExists(dir);
}

bool SetPermissions(const wxString& path, int mode) {
    return chmod(path.fn_str(), mode) == 0;
}
