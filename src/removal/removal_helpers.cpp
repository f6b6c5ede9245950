// Removal helpers: deleting entries and trees, and moving backed-up files back, without ever
// following a symbolic link.
#include "removal/removal_helpers.h"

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

#include "deploy/file_ops.h"

namespace {

// File names are handled as the bytes the kernel has: a name that is not valid in the locale's
// encoding must still be found and deleted. A trailing slash would make the kernel resolve a
// link in the last component, so it is dropped.
std::string FsPath(const wxString& path) {
    std::string bytes(path.fn_str());
    while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
    return bytes;
}

wxString Shown(const std::string& path) {
    wxString shown(path.c_str(), *wxConvFileName);
    return shown.empty() ? wxString::From8BitData(path.c_str()) : shown;
}

bool IsLink(const std::string& path) {
    struct stat entry;
    return lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
}

// A directory in its own right, not a link to one.
bool IsRealDirectory(const std::string& path) {
    struct stat entry;
    return lstat(path.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode);
}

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
            wxLogSysError(wxT("File '%s' couldn't be removed"), Shown(path));
        }
        return;
    }
    // O_NOFOLLOW: should the directory have been swapped for a link meanwhile, it is not entered.
    int subFd = openat(dirFd, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (subFd >= 0) {
        EmptyDirectoryAt(subFd, path);
        close(subFd);
    }
    if (unlinkat(dirFd, entry.name.c_str(), AT_REMOVEDIR) != 0) {
        wxLogSysError(wxT("Directory '%s' couldn't be deleted"), Shown(path));
    }
}

}  // namespace

void RemoveIfExists(const wxString& path) {
    std::string entryPath = FsPath(path);
    struct stat entry;
    if (lstat(entryPath.c_str(), &entry) == 0) wxRemoveFile(Shown(entryPath));
}

void RestoreFiles(const wxString& backupDir, const wxString& systemDir, const wxString& pattern) {
    // A backup directory that is a link would restore files from wherever it points.
    if (!IsRealDirectory(FsPath(backupDir)) || !wxDirExists(systemDir)) return;
    wxArrayString backups;
    wxDir::GetAllFiles(backupDir, &backups, pattern, wxDIR_FILES);
    for (const wxString& backup : backups) {
        wxString target = systemDir + wxT("/") + wxFileName(backup).GetFullName();
        RemoveIfExists(target);
        MoveEntry(backup, target);
    }
}

void RemoveTree(const wxString& dir) {
    std::string path = FsPath(dir);
    if (!wxDirExists(dir)) return;
    if (IsLink(path)) {
        // The tree handed in is itself a link to a directory: only the link goes.
        if (unlink(path.c_str()) != 0) wxLogSysError(wxT("File '%s' couldn't be removed"), dir);
        return;
    }
    int dirFd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd >= 0) {
        EmptyDirectoryAt(dirFd, path);
        close(dirFd);
    }
    if (rmdir(path.c_str()) != 0) wxLogSysError(wxT("Directory '%s' couldn't be deleted"), dir);
}
