// Which directory a path leads to: two names for one directory (a link such as /usr/lib64 -> lib)
// are told apart from two directories by device and inode, looked up afresh at each run.
#pragma once

#include <sys/types.h>
#include <wx/string.h>

#include <optional>

struct DirectoryIdentity {
    dev_t Device;
    ino_t Inode;
};

inline bool operator==(const DirectoryIdentity& a, const DirectoryIdentity& b) {
    return a.Device == b.Device && a.Inode == b.Inode;
}

// The directory at the end of path's links; none when the path leads to no directory (missing,
// a dangling link, a file).
std::optional<DirectoryIdentity> IdentifyDirectory(const wxString& path);
