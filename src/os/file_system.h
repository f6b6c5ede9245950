// File operations shared by the deployment and removal steps.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// Copies source over destination when the source exists; the result is not looked at.
void CopyIfExists(const wxString& source, const wxString& destination);

// The entries of dir matching the wildcard pattern, in listing order: files, other
// non-directories and links that do not lead to a directory (links are not followed).
wxArrayString MatchingEntries(const wxString& dir, const wxString& pattern);

// Moves the entries of dir matching pattern into backupDir, links as links.
void BackupFiles(const wxString& dir, const wxString& backupDir, const wxString& pattern);

// Moves an entry over whatever has its name at the destination; a link is moved as a link, also
// between file systems. Failures are reported by the file facility and not looked at.
void MoveEntry(const wxString& source, const wxString& destination);

// Makes one directory, mode 0777 less the umask; false when it cannot be made or exists.
[[nodiscard]] bool MakeDirectory(const wxString& dir);

// Makes a directory and its missing parents with the toolkit's default mode; true when it is
// there afterwards.
[[nodiscard]] bool MakeDirectories(const wxString& dir);

// Sets the permission bits of the entry at path, following a link.
[[nodiscard]] bool SetPermissions(const wxString& path, int mode);

// Makes link a symbolic link to target; false when something is in the way or the directory is
// missing. The deployment steps do not look at the result.
bool MakeSymlink(const wxString& link, const wxString& target);
