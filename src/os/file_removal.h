// Removing entries and trees, and moving backups back, without ever following a symbolic link.
// Each returns whether it did what it says; the reason for a failure goes to standard error.
#pragma once

#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

// Deletes the entry at path when it exists; a link is deleted as a link, dangling or not. True
// when nothing is left at the path.
[[nodiscard]] bool RemoveIfExists(const wxString& path);

// Deletes the entry at path only when it is a link into dir: a name that something else put
// there is not ours to delete. True when no such link is left at the path.
[[nodiscard]] bool RemoveIfLinkInto(const wxString& path, const wxString& dir);

// Tells whether the entry that now stands where a backup goes back may be replaced by it; asked
// only for an entry that is there.
using ReplaceableEntry = std::function<bool(const std::string& path)>;

// Moves the backed-up entries matching pattern back into the system directory, each over the
// entry of its name, which stays as it was when the move fails. An entry there that replaceable
// does not accept keeps its place and the backup its own. Returns the backups that could not be
// put back, every one of them when the system directory is not a directory (missing, a file, a
// dangling link); they stay in the backup directory. Each failure is also reported on the
// toolkit's log target.
[[nodiscard]] std::vector<std::string> RestoreFiles(const wxString& backupDir,
                                                    const wxString& systemDir,
                                                    const wxString& pattern,
                                                    const ReplaceableEntry& replaceable);

// Deletes a directory with everything in it, never descending through a link nor into anything
// mounted inside; true when it is gone or was never there, or is left empty as the root of a
// mount of its own.
[[nodiscard]] bool RemoveTree(const wxString& dir);

// RemoveTree for a directory inside a tree being taken apart: a directory that is itself where a
// mount begins belongs to whoever mounted it and is left as it is (false).
[[nodiscard]] bool RemoveSubtree(const wxString& dir);
