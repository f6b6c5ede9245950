// Replacing a file's content so that a crash or a full disk never leaves it half written.
#pragma once

#include <wx/string.h>

#include <string>

// Writes content to a new file beside the file at path (the file a link at path points to)
// and renames it over the original, keeping the original's mode and owner; a link at path stays
// a link. On failure the original is untouched and nothing is left behind. True on success.
bool ReplaceFileContent(const wxString& path, const std::string& content);
