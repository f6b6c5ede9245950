// Telling the installation's entries from look-alikes: by what a link names, by a hook's own
// line, by a header's bytes; never by the name alone.
#include "removal/installation_entries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "core/installation_layout.h"
#include "os/entry_kind.h"
#include "os/file_compare.h"
#include "os/file_head.h"
#include "os/file_removal.h"
#include "os/file_system.h"
#include "os/text_file.h"

namespace {

// Far more than any script or rules file the installation writes; a larger file is not one of
// them.
constexpr size_t ScriptSizeLimit = 64 * 1024;

bool LookAt(const wxString& path, struct stat& entry) {
    return lstat(FsPath(path).c_str(), &entry) == 0;
}

std::string LastPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool HasLine(const std::string& text, const std::string& wanted) {
    for (const TextLine& line : SplitLines(text)) {
        if (text.compare(line.Start, line.End - line.Start, wanted) == 0) return true;
    }
    return false;
}

// A regular file of its own, not a link, of the size of a file the installation writes, with one
// of the lines as a whole line.
bool HoldsOneOf(const wxString& path, const std::vector<wxString>& lines) {
    struct stat entry;
    if (!LookAt(path, entry) || !S_ISREG(entry.st_mode)) return false;
    std::string text;
    if (!ReadFileHead(path, ScriptSizeLimit + 1, text) || text.size() > ScriptSizeLimit) {
        return false;
    }
    for (const wxString& line : lines) {
        if (HasLine(text, std::string(line.utf8_str()))) return true;
    }
    return false;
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

bool IsKernelHookOf(const wxString& path, const wxString& productDir) {
    return HoldsOneOf(path, {KernelHookGuardLine(productDir)});
}

bool IsServiceScriptOf(const wxString& path, const wxString& productDir) {
    return HoldsOneOf(path, ServiceScriptGuardLines(productDir)) ||
           IsLinkInto(FsPath(path), FsPath(productDir));
}

bool IsInstalledUdevRules(const wxString& path) {
    return HoldsOneOf(path, {wxString::FromUTF8(UdevRulesGuardLine)});
}

bool IsInstalledHeader(const std::string& path, const wxString& productDir) {
    const wxString build = productDir + BuildDirEntry;
    // A build directory reached through a link is somebody else's: nothing is proved by it.
    if (!IsRealDirectoryBelow(productDir, build)) return false;
    return SameRegularFiles(path, FsPath(build) + "/" + LastPart(path));
}
