// Telling mounts apart by the kernel's mount identity, with the older kernels' answers where it
// is not given: the mount-root attribute, then the mount id of a file handle, then the device.
#include "os/mount_boundary.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

std::optional<struct statx> StatxOf(int fd, unsigned mask) {
    struct statx st;
    if (statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, mask, &st) != 0) return std::nullopt;
    return st;
}

// Kernels from 5.8 on name the mount of every entry.
std::optional<uint64_t> StatxMountId(int fd) {
    const std::optional<struct statx> st = StatxOf(fd, STATX_MNT_ID);
    if (!st || !(st->stx_mask & STATX_MNT_ID)) return std::nullopt;
    return st->stx_mnt_id;
}

// Older kernels name the mount of a file system that hands out file handles.
std::optional<int> HandleMountId(int fd) {
    std::vector<char> buffer(sizeof(struct file_handle) + MAX_HANDLE_SZ);
    auto* handle = reinterpret_cast<struct file_handle*>(buffer.data());
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mountId = 0;
    if (name_to_handle_at(fd, "", handle, &mountId, AT_EMPTY_PATH) != 0) return std::nullopt;
    return mountId;
}

std::optional<bool> IsMountRoot(int fd) {
    const std::optional<struct statx> st = StatxOf(fd, STATX_BASIC_STATS);
    if (!st || !(st->stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)) return std::nullopt;
    return (st->stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

std::optional<bool> OnOtherDevice(int parentFd, int childFd) {
    struct stat parent, child;
    if (fstat(parentFd, &parent) != 0 || fstat(childFd, &child) != 0) return std::nullopt;
    return parent.st_dev != child.st_dev;
}

}  // namespace

bool IsMountBoundary(int parentFd, int childFd) {
    const std::optional<uint64_t> parentMount = StatxMountId(parentFd);
    const std::optional<uint64_t> childMount = StatxMountId(childFd);
    if (parentMount && childMount) return *parentMount != *childMount;
    if (const std::optional<bool> root = IsMountRoot(childFd)) return *root;
    const std::optional<int> parentHandle = HandleMountId(parentFd);
    const std::optional<int> childHandle = HandleMountId(childFd);
    if (parentHandle && childHandle) return *parentHandle != *childHandle;
    // Only a file system of its own can be told by its device; what cannot be told at all is
    // treated as a mount.
    return OnOtherDevice(parentFd, childFd).value_or(true);
}
