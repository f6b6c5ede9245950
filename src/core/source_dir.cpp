// The process-wide source directory and paths of files inside it.
#include "core/source_dir.h"

#include <unistd.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <climits>
#include <optional>
#include <string>

#include "os/entry_kind.h"

namespace {
wxString SourceDir;

// The running program as the kernel names it, decoded as file names are. Without /proc, the
// toolkit's guess from the program's name.
std::optional<wxString> ExecutablePath() {
    char target[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", target, sizeof target);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target) {
        return wxStandardPaths::Get().GetExecutablePath();
    }
    std::string path(target, static_cast<size_t>(length));
    // A program whose file is gone still has its directory.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() &&
        path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
        path.resize(path.size() - deleted.size());
    }
    return PathFromBytes(path.c_str());
}
}  // namespace

bool InitSourceDir(const wxString& pathArg) {
    const std::optional<wxString> path = pathArg.empty() ? ExecutablePath() : pathArg;
    SourceDir = path ? wxFileName(*path).GetPath(wxPATH_GET_VOLUME) : wxString();
    return path.has_value();
}

wxString GetSourceDir() {
    return SourceDir;
}

wxString SourcePath(const wxString& name) {
    return wxFileName(SourceDir, name).GetFullPath();
}

wxString SourcePath(const wxString& subdir, const wxString& name) {
    wxFileName path(SourceDir, name);
    path.AppendDir(subdir);
    return path.GetFullPath();
}
