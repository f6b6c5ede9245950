// The names of files being written: a hidden name beside the target, so that the final rename
// stays on one file system and no reader of the directory takes the unfinished file for the
// real one; and a record of every such name, so that what a killed writer left can be removed
// without touching anything that only looks like it. A writer's thread and a helper that renames
// its files may use these at the same time.
#pragma once

#include <string>
#include <vector>

// True for a name this program makes: ".", the target's name (its start alone for a name too long
// to take the rest), ".partial-" and six letters or digits.
bool IsPartialFileName(const std::string& name);

// From now on every partial name this process makes is first written to the record at path and
// forced to the disk, so that a run killed at any moment leaves its names behind. The record is
// created when the first name is made; it is never used through a link, nor when it has another
// owner or a second name. An empty path ends the recording. A name that cannot be recorded is
// still used: its file is then never removed by a later run, which loses nothing.
void KeepPartialNamesIn(const std::string& recordPath);

// Makes a fresh partial name for each target and records them all with one wait for the disk, for
// a writer of many files that would otherwise wait once per file. The next creation for a target
// takes its reserved name while it is free. The names an earlier call reserved and no creation
// took are first noted gone: reserving none releases them.
void ReservePartialNames(const std::vector<std::string>& targets);

// Creates an empty file under a fresh partial name beside target, mode 0600, close-on-exec, never
// through a link at that name. Returns the descriptor and sets name, or -1 with errno.
int CreatePartialFile(const std::string& target, std::string& name);

// Makes a symbolic link holding linkTarget under a fresh partial name beside target. False with
// errno when it cannot be made.
bool CreatePartialLink(const std::string& linkTarget, const std::string& target, std::string& name);

// Notes that the partial name is gone (renamed over its target or removed).
void ForgetPartialName(const std::string& name);

// While one is in scope, the notes that names are gone are gathered and written with one call when
// the last ends, for a writer that renames many files in a row. Such notes may be lost in a crash
// anyway: a name left in the record whose file is gone is never mistaken for a file of ours.
class GoneNamesBatch {
  public:
    GoneNamesBatch();
    ~GoneNamesBatch();
    GoneNamesBatch(const GoneNamesBatch&) = delete;
    GoneNamesBatch& operator=(const GoneNamesBatch&) = delete;
};

// Removes the entries the record names whose writer did not finish, where each still is what the
// writer made: a regular file with one link or a symbolic link, owned by this process's user.
// Everything else is left alone. Returns the paths removed; the record goes once none of its
// entries is left.
std::vector<std::string> RemoveRecordedPartialFiles(const std::string& recordPath);
