// File operations shared by the deployment steps: a copy that only happens when there is
// something to copy, and the move of a system directory's entries into the backup tree.
#include "os/file_system.h"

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
#include "os/file_copy.h"

namespace {

bool IsDirectoryOrLinkToOne(const wxString& path) {
    struct stat st;
    return stat(path.fn_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

wxArrayString MatchingEntries(const wxString& dir, const wxString& pattern) {
    wxArrayString names;
    if (!wxDirExists(dir)) return names;
    wxDir listing(dir);
    if (!listing.IsOpened()) return names;
    // Listed without following links, so that a link to a directory can be told apart by stat.
    wxString name;
    for (bool more = listing.GetFirst(&name, pattern, wxDIR_FILES | wxDIR_NO_FOLLOW); more;
         more = listing.GetNext(&name)) {
        if (!IsDirectoryOrLinkToOne(dir + wxT("/") + name)) names.Add(name);
    }
    return names;
}

bool CopyIfExists(const wxString& source, const wxString& destination) {
    const CopyResult result = CopyRegularFile(source, destination);
    return result == CopyResult::Copied || result == CopyResult::SourceMissing;
}

// A backup directory that cannot be made shows in the moves that fail.
bool BackupFiles(const wxString& dir, const wxString& backupDir, const wxString& pattern) {
    wxArrayString names = MatchingEntries(dir, pattern);
    if (names.empty()) return true;

    static_cast<void>(MakeDirectories(backupDir));
    bool allMoved = true;
    for (const wxString& name : names) {
        allMoved = MoveEntry(dir + wxT("/") + name, backupDir + wxT("/") + name) && allMoved;
    }
    return allMoved;
}

// A rename moves a link itself; where a rename is impossible (another file system) the link is
// made anew at the destination and the original removed, since a copy would follow it.
bool MoveEntry(const wxString& source, const wxString& destination) {
    if (!IsLink(source)) return wxRenameFile(source, destination, true);
    const std::string from(source.fn_str());
    const std::string to(destination.fn_str());
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno != EXDEV) {
        wxLogSysError(wxT("File '%s' couldn't be renamed '%s'"), source, destination);
        return false;
    }
    std::vector<char> target(PATH_MAX + 1);
    ssize_t length = readlink(from.c_str(), target.data(), target.size() - 1);
    if (length < 0) return false;
    target[length] = '\0';
    struct stat st;
    if (lstat(to.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(to.c_str());
    if (symlink(target.data(), to.c_str()) != 0) {
        wxLogSysError(wxT("Failed to create symlink '%s'"), destination);
        return false;
    }
    // The link stands at its new place; a second one left behind loses nothing.
    unlink(from.c_str());
    return true;
}

bool MakeSymlink(const wxString& link, const wxString& target) {
    return symlink(target.fn_str(), link.fn_str()) == 0;
}

// Root later runs scripts out of these directories: a careless umask must not leave them open
// to everyone, nor a strict one close them to the users of the tools.
bool MakeDirectory(const wxString& dir) {
    const std::string path = FsPath(dir);
    if (mkdir(path.c_str(), DirectoryMode) != 0) {
        wxLogSysError(wxT("can't create directory '%s'"), dir);
        return false;
    }
    return chmod(path.c_str(), DirectoryMode) == 0;
}

// Each missing component is made in turn; one that exists, as a directory or a link to one, is
// left as it is.
bool MakeDirectories(const wxString& dir) {
    const std::string path = FsPath(dir);
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), DirectoryMode) == 0) {
            if (chmod(part.c_str(), DirectoryMode) != 0) return false;
        } else if (errno != EEXIST) {
            wxLogSysError(wxT("can't create directory '%s'"), ShownPath(part));
            return false;
        }
        if (slash == std::string::npos) break;
    }
    return wxDirExists(dir);
}

bool SetPermissions(const wxString& path, int mode) {
    return chmod(path.fn_str(), mode) == 0;
}
