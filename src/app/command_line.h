// Reading the command line into the run options word and the two path arguments.
#pragma once

#include <wx/string.h>

#include <optional>
#include <string>
#include <vector>

#include "core/run_options.h"

// What the command line yields besides the options word.
struct CommandLine {
    RunOptions Options;
    wxString OemDir;     // the -r value, handed to Run
    wxString SourceArg;  // the -p value, handed to InitSourceDir
};

// True when the program name selects uninstall mode: its last component matches "*uninstall*"
// (case-sensitive).
bool IsUninstallName(const wxString& programName);

// Reads argv as the installer does: a malformed command line is reported on standard error
// by the parser and leaves only the mode bit set.
CommandLine ParseCommandLine(int argc, wxChar** argv);

// The process's arguments decoded as file names, for the toolkit, which would decode them in the
// locale's character set: a path among them (-p, -r, the program's own) then names the file its
// bytes name. The pointers stay valid while the object lives.
class FileNameArguments {
  public:
    FileNameArguments(int argc, char** argv);
    wxChar** Argv() { return Pointers.data(); }
    // The first argument whose bytes no decoded text gives back (a name that is not UTF-8): as a
    // path it would name another file, so the run must not take it.
    const std::optional<std::string>& Undecodable() const { return FirstUndecodable; }

  private:
    std::vector<std::wstring> Texts;
    std::vector<wxChar*> Pointers;
    std::optional<std::string> FirstUndecodable;
};
