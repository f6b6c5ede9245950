// Running a program: a command line without a shell, to its end.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// Runs a command line without a shell, synchronously, and collects its output lines. Returns
// the exit status as the process facility reports it (signed 8-bit status, negated signal,
// -1 when the program cannot start).
int RunCommand(const wxString& commandLine, wxArrayString& output, wxArrayString& errors);

// The first line a command prints when it succeeds; empty otherwise.
wxString FirstOutputLine(const wxString& commandLine);
