// The command runner: runs one command line to its end without a shell and records the
// command, its result and everything it printed in the setup log.
#include "core/exec.h"

#include <wx/arrstr.h>

#include "core/abort_signal.h"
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

    // Once the run no longer ends at a signal, the terminal's interrupt is the installer's alone:
    // it must not kill the command that is changing the system.
    const CommandGroup group =
        CurrentAbortState() == AbortNow ? CommandGroup::Installer : CommandGroup::Own;
    int result = RunCommand(commandLine, output, errors, group);

    log.Write(wxString::Format(wxT("Exec(%s) returned %d:"), commandLine, result));
    // The two streams are kept apart: all output lines first, then all error lines.
    LogCapturedLines(log, output);
    LogCapturedLines(log, errors);
    return result;
}
