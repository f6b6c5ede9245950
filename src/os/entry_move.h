// Moving one entry into another directory so that nothing is lost on the way, also between file
// systems.
#pragma once

#include <string>

// Moves source over whatever non-directory bears the destination's name; a link moves as a link.
// Where a rename is impossible (another file system) a copy keeps mode, owner, group and times,
// takes the destination's place whole under a temporary name, and only then is the source
// deleted. False when the move did not complete: the source is still there, and the destination
// is either as it was or a complete copy; errno tells why. Paths are the kernel's bytes.
[[nodiscard]] bool MoveEntry(const std::string& source, const std::string& destination);
