// The names of files being written: a hidden name beside the target, so that the final rename
// stays on one file system and no reader of the directory takes the unfinished file for the
// real one; and a mark of their own, so that what a killed writer left can be found and removed.
#pragma once

#include <string>
#include <vector>

// The mkstemp pattern for a file that will be renamed to target: its directory, ".", its name,
// ".partial-" and six characters that mkstemp chooses.
std::string PartialFilePattern(const std::string& target);

// True for a name PartialFilePattern made.
bool IsPartialFileName(const std::string& name);

// Removes, from the directory itself (never from a subdirectory, never through a link), the
// partial files and links a writer that did not finish left there. Returns the paths removed.
std::vector<std::string> RemovePartialFiles(const std::string& dir);

// The same, for the partial files of one target only, in its directory.
std::vector<std::string> RemovePartialFilesOf(const std::string& target);
