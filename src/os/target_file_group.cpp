// Committing a group of whole files: one flush of each file system (in the background while the
// writer goes on), then each file's own sync, its rename, and one sync of each directory.
#include "os/target_file_group.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <system_error>

#include "os/file_io.h"

namespace {

// Beyond this a group saves no more waiting worth its open files.
const size_t LargestGroup = 256;

// An eighth of the descriptors the process may open: two groups hold a quarter of them at most.
size_t SpareDescriptors() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return LargestGroup;
    }
    return std::max<size_t>(1, static_cast<size_t>(limit.rlim_cur / 8));
}

// One open file of each file system the files are on.
std::vector<int> OneFilePerFileSystem(const std::vector<std::unique_ptr<TargetFile>>& files) {
    std::set<dev_t> seen;
    std::vector<int> chosen;
    for (const auto& file : files) {
        struct stat entry;
        const int fd = file->OpenDescriptor();
        if (fd >= 0 && fstat(fd, &entry) == 0 && seen.insert(entry.st_dev).second) {
            chosen.push_back(fd);
        }
    }
    return chosen;
}

// A file system writes everything it holds at once far faster than file by file, each waiting
// for the disk. It is only a head start: the sync of each file that follows is what makes the
// data safe and reports a failed write.
void FlushFileSystems(const std::vector<int>& files) {
    for (const int fd : files) static_cast<void>(syncfs(fd));
}

}  // namespace

TargetFileGroup::TargetFileGroup() : Room(std::min(LargestGroup, SpareDescriptors())) {}

TargetFileGroup::~TargetFileGroup() {
    WaitForFlush();
}

// The flush takes no signal: the writer's own thread handles them, as it always has. A flush
// that cannot have a thread of its own is done here and now.
void TargetFileGroup::StartFlush() {
    WaitForFlush();
    const std::vector<int> files = OneFilePerFileSystem(Files);
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
        Flush = std::thread(FlushFileSystems, files);
    } catch (const std::system_error&) {
        FlushFileSystems(files);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void TargetFileGroup::WaitForFlush() {
    if (Flush.joinable()) Flush.join();
}

std::vector<std::unique_ptr<TargetFile>> TargetFileGroup::Commit() {
    if (!Flush.joinable()) FlushFileSystems(OneFilePerFileSystem(Files));
    WaitForFlush();
    std::vector<std::unique_ptr<TargetFile>> failed, synced;
    for (auto& file : Files) (file->SyncAndClose() ? synced : failed).push_back(std::move(file));
    Files.clear();
    std::set<std::string> directories;
    for (auto& file : synced) {
        if (file->TakeName()) {
            directories.insert(DirectoryOf(file->TargetPath()));
        } else {
            failed.push_back(std::move(file));
        }
    }
    for (const std::string& dir : directories) SyncDirectory(dir);
    return failed;
}
