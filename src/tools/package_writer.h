// mkpayload --package: a whole package directory from a manifest, the installer kit and a
// product title.
#pragma once

#include <wx/string.h>

#include "tools/command_line.h"

// Writes the package and reports on standard output and error; the exit status of the run
// before the check that follows it.
int WritePackage(const ToolOptions& options);
