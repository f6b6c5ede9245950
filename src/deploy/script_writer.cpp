// The script writer: every generated text file comes from a constant line template, with
// "##OEMPATH##" standing for the product directory.
#include "deploy/script_writer.h"

#include <string>

#include "core/setup_log.h"
#include "os/target_file.h"

namespace {

// UTF-8 without a byte-order mark, every line ended by a line feed.
std::string ScriptText(ScriptTemplate lines, const wxString& productDir) {
    std::string text;
    for (ScriptTemplate line = lines; *line; ++line) {
        wxString expanded(*line);
        expanded.Replace(wxT("##OEMPATH##"), productDir);
        text += expanded.utf8_str().data();
        text += '\n';
    }
    return text;
}

}  // namespace

// A link at the path is replaced, never written through; the file takes the path only whole,
// so a script that could not be written leaves what was there and fails the caller's phase.
bool CreateScript(const wxString& path, ScriptTemplate lines, const wxString& productDir,
                  SetupLog* log, int mode) {
    const std::string text = ScriptText(lines, productDir);
    TargetFile file;
    if (file.Create(path, mode, TargetMode::Exact) && file.Write(text.data(), text.size()) &&
        file.Commit()) {
        return true;
    }
    if (log) log->Write(wxString::Format(wxT("Failed to create script %s"), path));
    return false;
}
