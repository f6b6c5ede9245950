// Partial files: their names, and the removal of those a killed writer left behind.
#include "os/partial_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace {
const std::string Mark = ".partial-";
const size_t RandomLength = 6;  // what mkstemp puts in place of "XXXXXX"
}  // namespace

std::string PartialFilePattern(const std::string& target) {
    const size_t slash = target.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return target.substr(0, nameStart) + "." + target.substr(nameStart) + Mark +
           std::string(RandomLength, 'X');
}

bool IsPartialFileName(const std::string& name) {
    if (name.size() < 1 + 1 + Mark.size() + RandomLength || name[0] != '.') return false;
    const size_t markAt = name.size() - RandomLength - Mark.size();
    return name.compare(markAt, Mark.size(), Mark) == 0 &&
           std::all_of(name.end() - RandomLength, name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

namespace {
// Only regular files and links count: a directory of that name is nobody's partial file.
std::vector<std::string> RemovePartialFilesWhere(const std::string& dir,
                                                 bool (*wanted)(const std::string&,
                                                                const std::string&),
                                                 const std::string& targetName) {
    std::vector<std::string> removed;
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return removed;
    const int listFd = dup(dirFd);
    DIR* listing = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!listing && listFd >= 0) close(listFd);
    while (dirent* entry = listing ? readdir(listing) : nullptr) {
        const std::string name = entry->d_name;
        struct stat info;
        if (!IsPartialFileName(name) || !wanted(name, targetName) ||
            fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))) {
            continue;
        }
        if (unlinkat(dirFd, name.c_str(), 0) == 0) removed.push_back(dir + "/" + name);
    }
    if (listing) closedir(listing);
    close(dirFd);
    return removed;
}

bool AnyTarget(const std::string&, const std::string&) {
    return true;
}

// ".NAME" followed by the mark and the random part.
bool OfTarget(const std::string& name, const std::string& targetName) {
    return name.size() == 1 + targetName.size() + Mark.size() + RandomLength &&
           name.compare(1, targetName.size(), targetName) == 0;
}
}  // namespace

std::vector<std::string> RemovePartialFiles(const std::string& dir) {
    return RemovePartialFilesWhere(dir, AnyTarget, std::string());
}

std::vector<std::string> RemovePartialFilesOf(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return RemovePartialFilesWhere(dir.empty() ? "/" : dir, OfTarget, name);
}
