// Running a program: a command line without a shell, to its end.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// Where a command runs: in the installer's process group, or in a session of its own, which the
// terminal's interrupt, quit and hang-up do not reach. A command of its own session ends with the
// installer however that ends, killed by its pid or with its process group: it and what it
// started are killed then, as the installer's own group would have taken them along.
enum class CommandGroup { Installer, Own };

// Runs a command line without a shell, synchronously, and collects its output lines. Returns
// the exit status as the process facility reports it (signed 8-bit status, negated signal,
// -1 when the program cannot start).
int RunCommand(const wxString& commandLine, wxArrayString& output, wxArrayString& errors,
               CommandGroup group = CommandGroup::Installer);

// The first line a command prints when it succeeds; empty otherwise.
wxString FirstOutputLine(const wxString& commandLine);
