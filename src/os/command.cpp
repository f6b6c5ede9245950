// The synchronous command run through the toolkit's process facility.
#include "os/command.h"

#include <wx/utils.h>

int RunCommand(const wxString& commandLine, wxArrayString& output, wxArrayString& errors) {
    long status = wxExecute(commandLine, output, errors, wxEXEC_NODISABLE | wxEXEC_NOEVENTS);
    return static_cast<int>(status);
}

wxString FirstOutputLine(const wxString& commandLine) {
    wxArrayString output, errors;
    if (RunCommand(commandLine, output, errors) != 0 || output.empty()) return wxString();
    return output[0];
}
