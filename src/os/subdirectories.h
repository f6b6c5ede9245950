// The directories inside a directory, for walks that must never follow a link.
#pragma once

#include <string>
#include <vector>

// The names of the real directories directly in dir, sorted: no links (to directories or not),
// no other entries, no names that begin with a dot. Empty when dir cannot be read. Paths and
// names are the kernel's bytes.
std::vector<std::string> SubdirectoryNames(const std::string& dir);
