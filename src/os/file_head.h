// The first bytes of a regular file, read without waiting for a writer.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <string>

// Up to maxBytes from the start of the file at path, following links as a program loader does.
// False when the path does not lead to a regular file (errno is then EINVAL) or it cannot be read
// (errno tells why); nothing is said on standard error, since callers use this to look for files
// that may well be absent.
[[nodiscard]] bool ReadFileHead(const wxString& path, size_t maxBytes, std::string& bytes);
