// Whether a directory is where another mount begins: the mount decides, not the device, so that
// a bind mount of the same file system counts as much as a file system of its own.
#pragma once

// True when the directory open as childFd is not on the same mount as the directory open as
// parentFd, or when that cannot be told: a walk that deletes must then stay out.
bool IsMountBoundary(int parentFd, int childFd);
