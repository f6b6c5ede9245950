// Replacing a system text file in one step, so that a failure never leaves it truncated or
// half written.
#pragma once

#include <wx/string.h>

#include <string>

// Writes contents into a temporary file beside path, flushes it to disk and renames it over
// path. The new file gets the mode, owner and group of the file it replaces (0644 when there is
// none). On failure path is untouched, the temporary file is gone and the result is false.
bool ReplaceFileAtomically(const wxString& path, const std::string& contents);
