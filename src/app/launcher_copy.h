// The copy of the program that the package's launcher runs: it is removed as the run starts, so
// nothing of it is left in the temporary directory however the run ends.
#pragma once

#include <sys/stat.h>
#include <wx/string.h>

#include <optional>
#include <string>

// The variable in which the launcher names the copy it starts, and the one in which it names its
// own path, the package's setup.
extern const char LauncherCopyVariable[];
extern const char LauncherSourceVariable[];

// What the launcher left for the run.
struct LauncherStart {
    // The launcher started the program: its copy is gone, and no path of its own leads to the
    // package.
    bool Launched = false;
    // The launcher's path, only when the copy proved the launcher's and is removed.
    std::optional<std::string> PackagePath;
};

// Removes the copy and the directory made for it, when both are provably the launcher's: the
// copy is the running program (running: its identity) under its only name, alone in a directory
// named as the launcher names them, which belongs to this user and which no one else may enter.
// Anything else stays as it is. True when both are gone.
bool RemoveLauncherCopy(const std::string& copy, const struct stat& running);

// The copy the launcher named, if any, against the program running (/proc/self/exe, or without
// /proc the path it was started from); both variables leave the environment either way, so that
// no command the run starts sees them. The launcher's path is taken only from a launcher whose
// copy this proves.
LauncherStart RemoveLauncherCopy();

// The -p value the run goes on with: the command line's, else the path of the launcher that
// started the program, else (empty) the running program's own. Nothing when the launcher started
// the program without a path it can be trusted for: the program's own path is then the removed
// copy's, in a temporary directory whose name anyone may take again.
std::optional<wxString> SourceArgument(const wxString& parsed, const LauncherStart& launcher);
