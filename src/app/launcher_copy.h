// The copy of the program that the package's launcher runs: it is removed as the run starts, so
// nothing of it is left in the temporary directory however the run ends.
#pragma once

#include <sys/stat.h>

#include <string>

// The variable in which the launcher names the copy it starts.
extern const char LauncherCopyVariable[];

// Removes the copy and the directory made for it, when both are provably the launcher's: the
// copy is the running program (running: its identity) under its only name, alone in a directory
// named as the launcher names them, which belongs to this user and which no one else may enter.
// Anything else stays as it is. True when both are gone.
bool RemoveLauncherCopy(const std::string& copy, const struct stat& running);

// The copy the launcher named, if any, against the program running (/proc/self/exe, or without
// /proc the path it was started from); the variable leaves the environment either way, so that
// no command the run starts sees it.
void RemoveLauncherCopy();
