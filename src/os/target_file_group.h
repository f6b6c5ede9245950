// Whole files that take their names together: a writer of many files waits for the disk a few
// times per group instead of three times per file, and can write the next group meanwhile.
#pragma once

#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "os/target_file.h"

// Each file still appears at its path only whole and on the disk: the commit forces the data of
// every file to the disk before any of them is renamed, and syncs each directory once after the
// renames.
class TargetFileGroup {
  public:
    TargetFileGroup();
    TargetFileGroup(const TargetFileGroup&) = delete;
    TargetFileGroup& operator=(const TargetFileGroup&) = delete;
    // Waits for a flush under way; the files not committed are dropped.
    ~TargetFileGroup();

    // Takes a file whose writes are done and which has not been committed.
    void Add(std::unique_ptr<TargetFile> file) { Files.push_back(std::move(file)); }

    // As many files as a group may hold open, so that two groups (one written while the other
    // reaches the disk) never keep the process from opening what it needs.
    size_t Capacity() const { return Room; }

    // Sets the file systems of the files added so far writing them to the disk, in the
    // background; the writer goes on while the disk works.
    void StartFlush();

    // Commits the files added so far and empties the group. Returns the files that failed, each
    // with its reason (Failure), its target as it was and no temporary file left.
    std::vector<std::unique_ptr<TargetFile>> Commit();

  private:
    void WaitForFlush();

    std::vector<std::unique_ptr<TargetFile>> Files;
    size_t Room;
    std::thread Flush;
};
