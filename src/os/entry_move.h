// Moving entries into another directory so that nothing is lost on the way, also between file
// systems.
#pragma once

#include <string>
#include <vector>

// Moves source over whatever non-directory bears the destination's name; a link moves as a link.
// Where a rename is impossible (another file system) a copy keeps mode, owner, group, extended
// attributes and times, takes the destination's place whole under a temporary name, and only
// then is the source deleted. False when the move did not complete: the source is still there,
// and the destination is either as it was or a complete copy; errno tells why. Paths are the
// kernel's bytes.
[[nodiscard]] bool MoveEntry(const std::string& source, const std::string& destination);

// Copies the regular file source (not a link to one) to destination as a move between file
// systems does, leaving source in place: mode, owner, group, extended attributes and times kept,
// the copy in place whole or not at all. False otherwise; errno tells why.
[[nodiscard]] bool CopyFileWhole(const std::string& source, const std::string& destination);

// Moves each named entry of from into to under the same name, as MoveEntry does. Returns the
// paths in from of the entries that stayed, each reported on the toolkit's log target.
[[nodiscard]] std::vector<std::string> MoveEntries(const std::string& from, const std::string& to,
                                                   const std::vector<std::string>& names);
