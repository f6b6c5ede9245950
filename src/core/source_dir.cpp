// The process-wide source directory and paths of files inside it.
#include "core/source_dir.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace {
wxString SourceDir;
}

void InitSourceDir(const wxString& pathArg) {
    SourceDir = pathArg;
    if (SourceDir.empty()) SourceDir = wxStandardPaths::Get().GetExecutablePath();
    SourceDir = wxFileName(SourceDir).GetPath(wxPATH_GET_VOLUME);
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
