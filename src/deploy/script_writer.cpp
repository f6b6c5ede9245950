// The script writer: every generated text file comes from a constant line template, with
// "##OEMPATH##" standing for the product directory.
#include "deploy/script_writer.h"

#include <sys/stat.h>
#include <wx/filefn.h>
#include <wx/textfile.h>

#include "branding/setup_log.h"

namespace {

// Whatever is at the path goes first, a dangling link included: creating the file through a
// dangling link would write wherever the link points.
void RemoveExisting(const wxString& path) {
    struct stat st;
    if (lstat(path.fn_str(), &st) == 0) wxRemoveFile(path);
}

}  // namespace

bool CreateScript(const wxString& path, ScriptTemplate lines, const wxString& productDir, FILE* log,
                  int mode) {
    RemoveExisting(path);

    wxTextFile file;
    if (!file.Create(path)) {
        WriteLogMessage(log, wxString::Format(wxT("Failed to create script %s"), path));
        return false;
    }
    for (ScriptTemplate line = lines; *line; ++line) {
        wxString text(*line);
        text.Replace(wxT("##OEMPATH##"), productDir);
        file.AddLine(text, wxTextFileType_Unix);
    }
    file.Write();
    file.Close();
    chmod(path.fn_str(), mode);
    return true;
}
