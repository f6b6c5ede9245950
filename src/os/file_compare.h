// Comparing two files byte for byte.
#pragma once

#include <string>

// True when both paths are regular files themselves, a link at the end not followed, that hold
// the same bytes. Neither is waited for (a FIFO is no regular file); nothing is said on standard
// error. Paths are the kernel's bytes.
bool SameRegularFiles(const std::string& path, const std::string& reference);
