// Removal helpers: deleting entries and trees, and moving backed-up files back, without ever
// following a symbolic link.
#include "os/file_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "os/entry_kind.h"
#include "os/entry_move.h"
#include "os/file_system.h"
#include "os/mount_boundary.h"

namespace {

struct DirEntry {
    std::string name;
    bool isDirectory;  // the entry itself; a link is never a directory here
};

std::vector<DirEntry> ReadEntries(int dirFd) {
    std::vector<DirEntry> entries;
    int listFd = dup(dirFd);
    if (listFd < 0) return entries;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return entries;
    }
    // The copy shares its position with dirFd, which an earlier listing left at the end.
    rewinddir(dir);
    while (dirent* ent = readdir(dir)) {
        std::string name = ent->d_name;
        if (name == "." || name == "..") continue;
        struct stat entry;
        bool isDirectory = fstatat(dirFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISDIR(entry.st_mode);
        entries.push_back({name, isDirectory});
    }
    closedir(dir);
    return entries;
}

void RemoveEntryAt(int dirFd, const std::string& dirPath, const DirEntry& entry);

// Empties the directory open as dirFd: subdirectories first, depth first, then everything else.
void EmptyDirectoryAt(int dirFd, const std::string& dirPath) {
    std::vector<DirEntry> entries = ReadEntries(dirFd);
    for (const DirEntry& entry : entries) {
        if (entry.isDirectory) RemoveEntryAt(dirFd, dirPath, entry);
    }
    for (const DirEntry& entry : entries) {
        if (!entry.isDirectory) RemoveEntryAt(dirFd, dirPath, entry);
    }
}

void RemoveEntryAt(int dirFd, const std::string& dirPath, const DirEntry& entry) {
    std::string path = dirPath + "/" + entry.name;
    if (!entry.isDirectory) {
        if (unlinkat(dirFd, entry.name.c_str(), 0) != 0) {
            wxLogSysError(wxT("File '%s' couldn't be removed"), ShownPath(path));
        }
        return;
    }
    // O_NOFOLLOW: should the directory have been swapped for a link meanwhile, it is not entered.
    int subFd = openat(dirFd, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (subFd >= 0 && IsMountBoundary(dirFd, subFd)) {
        // Somebody mounted something here, a bind mount of this very file system included: it
        // is theirs, not part of the tree.
        wxLogError(wxT("Directory '%s' is the mount point of another file system; it is left as "
                       "it is"),
                   ShownPath(path));
        close(subFd);
        return;
    }
    if (subFd >= 0) {
        EmptyDirectoryAt(subFd, path);
        close(subFd);
    }
    if (unlinkat(dirFd, entry.name.c_str(), AT_REMOVEDIR) != 0) {
        wxLogSysError(wxT("Directory '%s' couldn't be deleted"), ShownPath(path));
    }
}

}  // namespace

bool RemoveIfExists(const wxString& path) {
    return !EntryExists(path) || wxRemoveFile(ShownPath(FsPath(path)));
}

bool RemoveIfLinkInto(const wxString& path, const wxString& dir) {
    return !IsLinkInto(FsPath(path), FsPath(dir)) || RemoveIfExists(path);
}

std::vector<std::string> RestoreFiles(const wxString& backupDir, const wxString& systemDir,
                                      const wxString& pattern,
                                      const ReplaceableEntry& replaceable) {
    std::vector<std::string> kept;
    // A backup directory that is a link would restore files from wherever it points.
    if (!IsRealDirectory(backupDir)) return kept;
    const std::string from = FsPath(backupDir);
    const std::string to = FsPath(systemDir);
    const std::vector<std::string> names = MatchingNames(from, FsPath(pattern));
    if (!wxDirExists(systemDir)) {
        // Nowhere to go (the directory is gone, or a link to nothing): the backups wait for it.
        for (const std::string& name : names) {
            wxLogError(wxT("Directory '%s' is missing or not a directory; '%s' stays"), systemDir,
                       ShownPath(from + "/" + name));
            kept.push_back(from + "/" + name);
        }
        return kept;
    }
    std::vector<std::string> movable;
    for (const std::string& name : names) {
        const std::string place = to + "/" + name;
        struct stat entry;
        if (lstat(place.c_str(), &entry) != 0 || replaceable(place)) {
            movable.push_back(name);
            continue;
        }
        // Whoever put it there since is newer than the backup: neither is lost.
        wxLogError(wxT("'%s' is not what the installation put there; '%s' stays"), ShownPath(place),
                   ShownPath(from + "/" + name));
        kept.push_back(from + "/" + name);
    }
    const std::vector<std::string> stayed = MoveEntries(from, to, movable);
    kept.insert(kept.end(), stayed.begin(), stayed.end());
    return kept;
}

// Entries that cannot be deleted keep the directory itself from going, which the last step tells.
bool RemoveTree(const wxString& dir) {
    std::string path = FsPath(dir);
    if (!wxDirExists(dir)) return true;
    if (IsLink(dir)) {
        // The tree handed in is itself a link to a directory: only the link goes.
        if (unlink(path.c_str()) == 0) return true;
        wxLogSysError(wxT("File '%s' couldn't be removed"), dir);
        return false;
    }
    int dirFd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool emptied = false;
    if (dirFd >= 0) {
        EmptyDirectoryAt(dirFd, path);
        emptied = ReadEntries(dirFd).empty();
        close(dirFd);
    }
    if (rmdir(path.c_str()) == 0) return true;
    // A directory that is itself where somebody mounted a file system stays as that mount's
    // root; once it is empty nothing of the tree is left.
    if (errno == EBUSY && emptied) return true;
    wxLogSysError(wxT("Directory '%s' couldn't be deleted"), dir);
    return false;
}

bool RemoveSubtree(const wxString& dir) {
    const std::string path = FsPath(dir);
    const size_t slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int dirFd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool mounted = parentFd >= 0 && dirFd >= 0 && IsMountBoundary(parentFd, dirFd);
    if (parentFd >= 0) close(parentFd);
    if (dirFd >= 0) close(dirFd);
    if (!mounted) return RemoveTree(dir);
    wxLogError(wxT("Directory '%s' is the mount point of another file system; it is left as it is"),
               ShownPath(path));
    return false;
}
