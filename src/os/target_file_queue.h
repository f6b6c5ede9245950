// Whole files written in groups, each group reaching the disk while the next is written: a writer
// of many files waits for the disk a few times per group instead of three times per file.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "os/target_file.h"

// Each file still appears at its path only whole and on the disk, as with its own Commit: the
// data of a group is on the disk before any of its files is renamed, and every rename is on the
// disk by the time Finish returns. Failed files come back with their reason (Failure), their
// target as it was and no temporary file left.
class TargetFileQueue {
  public:
    // The flush of a whole file system is syncfs; tests give one that fails.
    explicit TargetFileQueue(int (*flushFileSystem)(int fd) = syncfs);
    TargetFileQueue(const TargetFileQueue&) = delete;
    TargetFileQueue& operator=(const TargetFileQueue&) = delete;
    // Waits for the disk's work under way, which renames the groups already ended; the files
    // added since are dropped.
    ~TargetFileQueue();

    using Files = std::vector<std::unique_ptr<TargetFile>>;

    // As many files as a group may hold open, so that two groups (one written while the other
    // reaches the disk) never keep the process from opening what it needs.
    size_t GroupCapacity() const { return Room; }

    // Takes a file whose writes are done and which has not been committed.
    void Add(std::unique_ptr<TargetFile> file) { Writing.push_back(std::move(file)); }

    // Ends the group being written: waits for the group before it, which the helper thread
    // renames as soon as its data is on the disk; records the names of the next group's targets
    // (ReservePartialNames); and sends this group to the disk in the background (with the
    // directories of the renames just made). The record's wait for the disk comes before the
    // flush, which it would otherwise wait behind. Returns the files of the earlier group that
    // failed, their failures shown on this thread.
    Files EndGroup(const std::vector<std::string>& nextTargets = {});

    // Commits everything added and waits until all of it is on the disk. Returns the files that
    // failed.
    Files Finish();

  private:
    // One file system's flush: through a file on it, and whether it was written whole.
    struct FileSystemFlush {
        int Fd;
        dev_t Device;
        bool Written;
    };

    Files PassOn(bool inBackground, const std::vector<std::string>& nextTargets);
    void StartFlush(bool inBackground);
    void FlushFileSystems();
    void WaitForFlush();
    Files CommitFlushed();
    Files CommitGroup();
    int FlushFor(const TargetFile& file);
    bool IsFlushed(size_t index) const;

    int (*FlushFileSystem)(int fd);
    size_t Room;
    Files Writing;
    // The group on its way to the disk, the flushes of its file systems (the flush sets Written,
    // read once it has ended), and the directories whose renames it makes durable.
    Files Flushing;
    std::vector<FileSystemFlush> Flushes;
    // For each file of Flushing, the index of its file system's flush, or -1.
    std::vector<int> FlushOf;
    std::set<std::string> SyncingDirectories;
    // Directories renamed in since the last flush began.
    std::set<std::string> RenamedIn;
    // The files of Flushing that the flush's thread could not commit, read once it has ended.
    Files FailedInBackground;
    std::thread Flush;
};
