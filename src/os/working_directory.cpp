// The process's working directory through the toolkit's file functions.
#include "os/working_directory.h"

#include <wx/filefn.h>

wxString CurrentDirectory() {
    return wxGetCwd();
}

bool ChangeDirectory(const wxString& dir) {
    return wxSetWorkingDirectory(dir);
}
