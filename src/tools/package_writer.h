// mkpayload --package: a whole package directory from a manifest, the installer kit and a
// product title.
#pragma once

#include <wx/string.h>

#include "tools/command_line.h"

// Why the installer would show another title than this one, or "" when it shows it as it is:
// its reader changes tabs, '$' and '\', its placeholder expansion anything from a '<' on, and it
// shows control characters as '?'.
wxString TitleFault(const wxString& title);

// Writes the package and reports on standard output and error; the exit status of the run
// before the check that follows it.
int WritePackage(const ToolOptions& options);
