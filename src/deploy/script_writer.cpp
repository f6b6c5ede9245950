// The script writer: every generated text file comes from a constant line template, its tokens
// replaced by the product directory and the service's run levels.
#include "deploy/script_writer.h"

#include <string>
#include <vector>

#include "core/installation_layout.h"
#include "core/setup_log.h"
#include "os/target_file.h"

namespace {

// "235" with separator "|" is "2|3|5".
wxString JoinedLevels(const char* levels, const wxString& separator) {
    wxString text;
    for (const char* level = levels; *level; ++level) {
        if (!text.empty()) text += separator;
        text += *level;
    }
    return text;
}

struct Token {
    const wxChar* Name;
    wxString Value;
};

std::vector<Token> Tokens(const wxString& productDir) {
    return {
        {wxT("##OEMPATH##"), productDir},
        {wxT("##STARTLEVELS##"), JoinedLevels(ServiceStartLevels, wxT(" "))},
        {wxT("##STOPLEVELS##"), JoinedLevels(ServiceStopLevels, wxT(" "))},
        {wxT("##STARTLEVELCASE##"), JoinedLevels(ServiceStartLevels, wxT("|"))},
    };
}

}  // namespace

std::string ScriptText(ScriptTemplate lines, const wxString& productDir) {
    const std::vector<Token> tokens = Tokens(productDir);
    std::string text;
    for (ScriptTemplate line = lines; *line; ++line) {
        wxString expanded(*line);
        for (const Token& token : tokens) expanded.Replace(token.Name, token.Value);
        text += expanded.utf8_str().data();
        text += '\n';
    }
    return text;
}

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
