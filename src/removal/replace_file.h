// Replacing a file's content so that a crash or a full disk never leaves it half written.
#pragma once

#include <wx/string.h>

#include <string>

// Writes content to a new file beside the regular file at path and renames it over the
// original, keeping the original's mode and owner. On failure the original is untouched and
// nothing is left behind. True on success.
bool ReplaceFileContent(const wxString& path, const std::string& content);
