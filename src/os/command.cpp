// Operating-system wrappers: the user id and the synchronous command run.
#include "os/command.h"

#include <unistd.h>
#include <wx/utils.h>

bool IsAdministrator() {
    return geteuid() == 0;
}

int RunCommand(const wxString& commandLine, wxArrayString& output, wxArrayString& errors) {
    long status = wxExecute(commandLine, output, errors, wxEXEC_NODISABLE | wxEXEC_NOEVENTS);
    return static_cast<int>(status);
}
