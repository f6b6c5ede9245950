// The command runner: runs one command line to its end without a shell and records the
// command, its result and everything it printed in the setup log.
#include "core/exec.h"

#include <wx/arrstr.h>

#include "core/setup_log.h"
#include "os/command.h"

namespace {

void LogCapturedLines(SetupLog& log, const wxArrayString& lines) {
    for (const wxString& line : lines) log.WriteRawLine(line);
}

}  // namespace

int Exec(const wxString& commandLine, SetupLog& log) {
    wxArrayString output;
    wxArrayString errors;
    log.Write(wxString::Format(wxT("Exec(%s)"), commandLine));

    int result = RunCommand(commandLine, output, errors);

    log.Write(wxString::Format(wxT("Exec(%s) returned %d:"), commandLine, result));
    // The two streams are kept apart: all output lines first, then all error lines.
    LogCapturedLines(log, output);
    LogCapturedLines(log, errors);
    return result;
}
