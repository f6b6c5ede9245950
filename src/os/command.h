// Small wrappers over the operating system, so that logic can be tested without root.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// True when the effective user is the administrator.
bool IsAdministrator();

// Runs a command line without a shell, synchronously, and collects its output lines. Returns
// the exit status as the process facility reports it (signed 8-bit status, negated signal,
// -1 when the program cannot start).
int RunCommand(const wxString& commandLine, wxArrayString& output, wxArrayString& errors);
