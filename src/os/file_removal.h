// Removal helpers; none of them ever follows a symbolic link.
#pragma once

#include <wx/string.h>

// Deletes the entry at path when it exists; a link is deleted as a link, dangling or not.
void RemoveIfExists(const wxString& path);

// Moves the backed-up entries matching pattern back into the system directory.
void RestoreFiles(const wxString& backupDir, const wxString& systemDir, const wxString& pattern);

// Deletes a directory with everything in it, never descending through a link.
void RemoveTree(const wxString& dir);
