// The command runner: one command line, no shell, output captured into the setup log.
#pragma once

#include <wx/string.h>

#include "core/setup_log.h"

// Returns the exit status. The log holds the command, its status and its output, so a caller
// that goes on whatever the command says may leave the status unread.
int Exec(const wxString& commandLine, SetupLog& log);
