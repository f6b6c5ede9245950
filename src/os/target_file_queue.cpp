// The queue of whole files: while one group is written, a helper thread has the file systems
// write the group before it, then checks each file's writing and renames it; the directories are
// synced with the next group's flush.
#include "os/target_file_queue.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "os/file_io.h"
#include "os/partial_file.h"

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

bool DeviceOf(const TargetFile& file, dev_t& device) {
    struct stat entry;
    const int fd = file.OpenDescriptor();
    if (fd < 0 || fstat(fd, &entry) != 0) return false;
    device = entry.st_dev;
    return true;
}

void Append(TargetFileQueue::Files& to, TargetFileQueue::Files&& from) {
    for (auto& file : from) to.push_back(std::move(file));
}

}  // namespace

TargetFileQueue::TargetFileQueue(int (*flushFileSystem)(int fd))
    : FlushFileSystem(flushFileSystem), Room(std::min(LargestGroup, SpareDescriptors())) {}

TargetFileQueue::~TargetFileQueue() {
    WaitForFlush();
}

TargetFileQueue::Files TargetFileQueue::EndGroup(const std::vector<std::string>& nextTargets) {
    return PassOn(true, nextTargets);
}

TargetFileQueue::Files TargetFileQueue::Finish() {
    Files failed = PassOn(false, {});
    Append(failed, CommitFlushed());
    for (const std::string& dir : RenamedIn) SyncDirectory(dir);
    RenamedIn.clear();
    return failed;
}

// The group on its way to the disk takes its names, and the group being written follows it.
TargetFileQueue::Files TargetFileQueue::PassOn(bool inBackground,
                                               const std::vector<std::string>& nextTargets) {
    Files failed = CommitFlushed();
    ReservePartialNames(nextTargets);
    Flushing = std::move(Writing);
    Writing.clear();
    StartFlush(inBackground);
    return failed;
}

// A file system writes everything it holds at once far faster than file by file, each sync
// waiting for the disk to empty its cache. A flush that fails leaves its files to their own
// sync. The directories come after, when there is little left for their syncs to wait for.
void TargetFileQueue::FlushFileSystems() {
    for (FileSystemFlush& flush : Flushes) flush.Written = FlushFileSystem(flush.Fd) == 0;
    for (const std::string& dir : SyncingDirectories) SyncDirectory(dir);
}

// The flush takes no signal: the writer's own thread handles them, as it always has. Once the
// group is on the disk the same thread renames its files, while the writer goes on with the next
// group. A flush that cannot have a thread of its own is done here and now.
void TargetFileQueue::StartFlush(bool inBackground) {
    Flushes.clear();
    FlushOf.clear();
    for (const auto& file : Flushing) {
        FlushOf.push_back(FlushFor(*file));
        file->HoldReport();
    }
    SyncingDirectories.swap(RenamedIn);
    RenamedIn.clear();
    if (!inBackground) {
        FlushFileSystems();
        return;
    }
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
        Flush = std::thread([this] {
            FlushFileSystems();
            FailedInBackground = CommitGroup();
        });
    } catch (const std::system_error&) {
        FlushFileSystems();
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void TargetFileQueue::WaitForFlush() {
    if (Flush.joinable()) Flush.join();
}

// The flush of the file's file system, one per file system, made on its first file; -1 when the
// file's file system cannot be told.
int TargetFileQueue::FlushFor(const TargetFile& file) {
    dev_t device;
    if (!DeviceOf(file, device)) return -1;
    const auto found =
        std::find_if(Flushes.begin(), Flushes.end(),
                     [device](const FileSystemFlush& f) { return f.Device == device; });
    if (found != Flushes.end()) return static_cast<int>(found - Flushes.begin());
    Flushes.push_back({file.OpenDescriptor(), device, false});
    return static_cast<int>(Flushes.size() - 1);
}

bool TargetFileQueue::IsFlushed(size_t index) const {
    return FlushOf[index] >= 0 && Flushes[static_cast<size_t>(FlushOf[index])].Written;
}

// The group on its way to the disk with its names taken, by the flush's thread or here; its
// failures are shown on the writer's thread.
TargetFileQueue::Files TargetFileQueue::CommitFlushed() {
    Files failed;
    if (Flush.joinable()) {
        Flush.join();
        failed.swap(FailedInBackground);
    } else {
        failed = CommitGroup();
    }
    for (auto& file : failed) file->ReleaseReport();
    return failed;
}

// Each file whose writing is whole takes its name. The renames' directories are synced with the
// next flush, or by Finish.
TargetFileQueue::Files TargetFileQueue::CommitGroup() {
    Files failed, closed;
    for (size_t index = 0; index < Flushing.size(); ++index) {
        auto& file = Flushing[index];
        const bool whole = IsFlushed(index) ? file->CloseFlushed() : file->SyncAndClose();
        (whole ? closed : failed).push_back(std::move(file));
    }
    Flushing.clear();
    Flushes.clear();
    FlushOf.clear();
    SyncingDirectories.clear();
    GoneNamesBatch renames;
    for (auto& file : closed) {
        if (file->TakeName()) {
            RenamedIn.insert(DirectoryOf(file->TargetPath()));
        } else {
            failed.push_back(std::move(file));
        }
    }
    return failed;
}
