// Telling the installation's entries from look-alikes: by what a link names, by a header's
// bytes; never by the name alone.
#include "removal/installation_entries.h"

#include <unistd.h>

#include <climits>
#include <vector>

#include "core/installation_layout.h"
#include "os/entry_kind.h"
#include "os/file_compare.h"
#include "os/file_removal.h"
#include "os/file_system.h"

namespace {

std::string LastPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void Leftovers::RemoveIfMade(const wxString& path, const MadeByInstallation& made) {
    if (!EntryExists(path)) return;
    if (made(path)) {
        Note(RemoveIfExists(path), path);
        return;
    }
    Log.Write(wxString::Format(wxT("Left %s, which the installation did not make"), path));
}

void Leftovers::Note(bool removed, const wxString& path) {
    if (removed) return;
    NoteFailure(path);
}

void Leftovers::NoteFailure(const wxString& what) {
    Log.Write(wxString::Format(wxT("Couldn't remove %s"), what));
    ++Count;
}

bool IsServiceLink(const wxString& path) {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = readlink(FsPath(path).c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    const std::string target(buffer.data(), static_cast<size_t>(length));
    for (const wxString& script : AllPaths(InitScripts())) {
        const std::string scriptPath = FsPath(script);
        if (target == scriptPath) return true;
        if (target[0] != '/' && LastPart(target) == LastPart(scriptPath)) return true;
    }
    return false;
}

bool IsInstalledHeader(const std::string& path, const wxString& productDir) {
    const wxString build = productDir + BuildDirEntry;
    // A build directory reached through a link is somebody else's: nothing is proved by it.
    if (!IsRealDirectoryBelow(productDir, build)) return false;
    return SameRegularFiles(path, FsPath(build) + "/" + LastPart(path));
}
