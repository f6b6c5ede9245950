// Listing the subdirectories of a directory without following links.
#include "os/subdirectories.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

bool IsRealDirectoryAt(int dirFd, const char* name) {
    struct stat st;
    return fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::vector<std::string> SubdirectoryNames(const std::string& dir) {
    std::vector<std::string> names;
    // O_NOFOLLOW: the directory itself is not reached through a final link either.
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return names;
    std::unique_ptr<DIR, DirCloser> stream(fdopendir(fd));
    if (!stream) {
        close(fd);
        return names;
    }
    while (const dirent* entry = readdir(stream.get())) {
        if (entry->d_name[0] == '.') continue;
        if (IsRealDirectoryAt(dirfd(stream.get()), entry->d_name)) names.push_back(entry->d_name);
    }
    std::sort(names.begin(), names.end());
    return names;
}
