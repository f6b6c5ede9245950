// The run options word and the reading of the command line into it.
#pragma once

#include <wx/string.h>

#include <cstdint>

enum InteractionLevel : unsigned { Interactive = 0, Silent = 1, Quiet = 2 };

// One 32-bit word; the layout is fixed because the installer keeps a copy by value.
struct RunOptions {
    uint32_t Install : 1;
    uint32_t Force : 1;
    uint32_t Console : 1;
    uint32_t Gui : 1;
    uint32_t Level : 2;
    uint32_t Unused : 26;
};
static_assert(sizeof(RunOptions) == 4, "RunOptions must stay one 32-bit word");

// What the command line yields besides the options word.
struct CommandLine {
    RunOptions Options;
    wxString OemDir;     // the -r value, handed to Run
    wxString SourceArg;  // the -p value, handed to InitSourceDir
};

// True when the program name selects uninstall mode ("*uninstall*", case-sensitive).
bool IsUninstallName(const wxString& programName);

// Reads argv as the installer does: a malformed command line is reported on standard error
// by the parser and leaves only the mode bit set.
CommandLine ParseCommandLine(int argc, wxChar** argv);
