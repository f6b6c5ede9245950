// File-system primitives: copy, move and link without ever writing through a link. Each returns
// whether it did what it says; the reason for a failure goes to standard error, as the toolkit's
// own file functions report it, except where errno is said to tell it.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <string>
#include <vector>

// Copies source over destination, whole, when the source exists; true also when there is nothing
// to copy. A source that is not a regular file (see CopyRegularFile) is not copied: false.
[[nodiscard]] bool CopyIfExists(const wxString& source, const wxString& destination);
// The same, the copy with the permission bits given instead of the source's.
[[nodiscard]] bool CopyIfExists(const wxString& source, const wxString& destination, int mode);

// The names in dir matching the wildcard pattern, in listing order, as the kernel's bytes:
// files, other non-directories and links that do not lead to a directory (links are not
// followed). A name that begins with a dot matches only a pattern that does.
std::vector<std::string> MatchingNames(const std::string& dir, const std::string& pattern);
// The same names for display and for the toolkit's file functions.
wxArrayString MatchingEntries(const wxString& dir, const wxString& pattern);

// Moves the entries of dir matching pattern into backupDir, links as links, leaving out links
// that dangle into ownDir (an earlier installation's own, nothing of the system's). Returns the
// paths of the entries whose backup could not be made whole: they stay where they are. Each
// failure is also reported on the toolkit's log target.
[[nodiscard]] std::vector<std::string> BackupFiles(const wxString& dir, const wxString& backupDir,
                                                   const wxString& pattern, const wxString& ownDir);

// The mode of every directory the installation makes, whatever the umask.
constexpr int DirectoryMode = 0755;

// Makes one directory, mode DirectoryMode; false when it cannot be made or exists.
[[nodiscard]] bool MakeDirectory(const wxString& dir);

// Makes a directory and its missing parents, each new one with mode DirectoryMode; true when it
// is there afterwards.
[[nodiscard]] bool MakeDirectories(const wxString& dir);

// The same below root, where a link in place of a directory is removed and a directory made
// instead: nothing below root is ever reached through a link. Root itself may be a link. A
// directory that is not below root (or an empty root) is made as MakeDirectories makes it.
[[nodiscard]] bool MakeDirectoriesBelow(const wxString& root, const wxString& dir);

// True when dir is a directory and every part of it below root is a directory of its own, not a
// link to one.
bool IsRealDirectoryBelow(const wxString& root, const wxString& dir);

// Sets the permission bits of the entry at path, following a link; errno tells why it could not.
[[nodiscard]] bool SetPermissions(const wxString& path, int mode);

// Makes link a symbolic link to target; false when something is in the way or the directory is
// missing, which callers expect where the system has an entry of its own: errno tells which, and
// nothing is said on standard error.
[[nodiscard]] bool MakeSymlink(const wxString& link, const wxString& target);
