// Removing entries and trees, and moving backups back, without ever following a symbolic link.
// Each returns whether it did what it says; the reason for a failure goes to standard error.
#pragma once

#include <wx/string.h>

// Deletes the entry at path when it exists; a link is deleted as a link, dangling or not. True
// when nothing is left at the path.
[[nodiscard]] bool RemoveIfExists(const wxString& path);

// Moves the backed-up entries matching pattern back into the system directory; true when every
// one of them got there, or there was nothing to move.
[[nodiscard]] bool RestoreFiles(const wxString& backupDir, const wxString& systemDir,
                                const wxString& pattern);

// Deletes a directory with everything in it, never descending through a link; true when it is
// gone or was never there.
[[nodiscard]] bool RemoveTree(const wxString& dir);
