// What every file copy and write shares: the block size, the permission bits a copied file
// keeps, a write that goes on until the whole block is out, a read that goes on until the
// whole block is in, and the sync that makes a directory's entries durable.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// Large enough that reads and writes run in long strides; the memory stays fixed whatever the
// file holds.
constexpr size_t CopyBlockSize = 256 * 1024;

// Read, write and execute for all three classes; set-id and sticky bits are never carried over.
constexpr int PermissionBits = 0777;

// Writes the whole block, going on after a signal interrupts the write. False on an error (errno
// tells which) or when the system takes no byte at all (errno is then 0).
[[nodiscard]] bool WriteAll(int fd, const char* data, size_t size);

// Reads size bytes from offset into buffer, going on after a signal interrupts the read. False
// on an error (errno tells which) or when the file ends first (errno is then 0).
[[nodiscard]] bool ReadWholeAt(int fd, void* buffer, size_t size, off_t offset);

// The directory the last entry of path is in: "." for a bare name, "/" for an entry of the root.
std::string DirectoryOf(const std::string& path);

// Forces a directory's entries to the disk, so that a file created or renamed in it survives a
// crash. Whatever it says, the entries are in place, so a failure is not the caller's.
void SyncDirectory(const std::string& dir);
