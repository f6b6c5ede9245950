// The script writer: every generated text file comes from a constant line template, with
// "##OEMPATH##" standing for the product directory.
#include "deploy/script_writer.h"

#include <wx/filefn.h>
#include <wx/textfile.h>

#include "core/setup_log.h"
#include "os/file_removal.h"
#include "os/file_system.h"

bool CreateScript(const wxString& path, ScriptTemplate lines, const wxString& productDir, FILE* log,
                  int mode) {
    // Whatever is at the path goes first, a dangling link included: creating the file through a
    // dangling link would write wherever the link points.
    // Should it stay, the creation below fails on it.
    static_cast<void>(RemoveIfExists(path));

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
    // The file is there and complete; a mode that cannot be set shows when it is run.
    static_cast<void>(SetPermissions(path, mode));
    return true;
}
