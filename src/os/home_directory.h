// The home directory of the user who runs the program, from the environment alone.
#pragma once

#include <wx/string.h>

// HOME when it names an absolute path in UTF-8, else "/". The account database is
// never asked: the installer that packages get is a static program, and a static program cannot
// load the system's account lookup modules (a bare root file system has none).
wxString HomeDirectory();
