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

bool CopyIfExists(const wxString& source, const wxString& destination) {
    if (access(source.fn_str(), F_OK) != 0) return true;
    // A link left at the destination is replaced like any other entry, never written through;
    // should it stay, the copy below fails on it.
    if (IsLink(destination)) wxRemoveFile(destination);
    return wxCopyFile(source, destination, true);
}

std::vector<std::string> BackupFiles(const wxString& dir, const wxString& backupDir,
                                     const wxString& pattern, const wxString& ownDir) {
    const std::string from = FsPath(dir);
    std::vector<std::string> names;
    for (const std::string& name : MatchingNames(from, FsPath(pattern))) {
        if (!IsDanglingLinkInto(from + "/" + name, FsPath(ownDir))) names.push_back(name);
    }
    std::vector<std::string> stayed;
    if (names.empty()) return stayed;

    wxFileName::Mkdir(backupDir, 0777, wxPATH_MKDIR_FULL);
    const std::string to = FsPath(backupDir);
    for (const std::string& name : names) {
        if (MoveEntry(from + "/" + name, to + "/" + name)) continue;
        wxLogSysError(wxT("File '%s' couldn't be renamed '%s'"), ShownPath(from + "/" + name),
                      ShownPath(to + "/" + name));
        stayed.push_back(from + "/" + name);
    }
    return stayed;
}

bool MakeSymlink(const wxString& link, const wxString& target) {
    return symlink(target.fn_str(), link.fn_str()) == 0;
}

bool MakeDirectory(const wxString& dir) {
    return wxMkdir(dir, 0777);
}

bool MakeDirectories(const wxString& dir) {
    return wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
}

bool SetPermissions(const wxString& path, int mode) {
    return chmod(path.fn_str(), mode) == 0;
}
