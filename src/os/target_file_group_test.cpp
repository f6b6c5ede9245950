// A group of whole files: no file takes its name before every file's data is on the disk, and a
// file that fails leaves its target as it was while the others go on.
#include "os/target_file_group.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/scratch.h"

namespace {

// What the seam saw, in order: "sync" for each file sync, "rename NAME" for each rename.
std::vector<std::string> Seen;
// Descriptors whose sync fails, and targets whose rename fails.
std::map<int, bool> SyncFailsFor;
std::string RenameFailsTo;

int RecordedSync(int fd) {
    Seen.push_back("sync");
    // Only the key's presence counts. The call is recorded before this test, so a failing sync
    // appears in Seen too.
    if (SyncFailsFor.count(fd) != 0) {
        errno = EIO;
        return -1;
    }
    return fsync(fd);
}

int RecordedRename(const char* from, const char* to) {
    // Only the last path component is kept, so the scratch directory's changing path stays out of
    // the expected sequence.
    const std::string name = std::filesystem::path(to).filename();
    Seen.push_back("rename " + name);
    if (name == RenameFailsTo) {
        // TargetFile reads errno right after the call to word its reason, so a forced failure must
        // set it.
        errno = EXDEV;
        return -1;
    }
    return rename(from, to);
}

const WriteCalls& RecordingCalls() {
    const WriteCalls& kernel = SystemWriteCalls();
    static const WriteCalls calls = {kernel.CreateTemporary, kernel.Write, RecordedSync,
                                     kernel.Close, RecordedRename};
    return calls;
}

// The file comes back open and uncommitted, its bytes still under the temporary name. Quiet keeps
// a failure in Failure() without logging it.
std::unique_ptr<TargetFile> Written(const std::string& path, const std::string& content) {
    auto file = std::make_unique<TargetFile>(FailureReport::Quiet, RecordingCalls());
    EXPECT_TRUE(file->Create(path, 0644, TargetMode::Exact) &&
                file->Write(content.data(), content.size()));
    return file;
}

// Hidden names and subdirectories count as well, so a leftover temporary file would show whatever
// it is called.
size_t EntriesIn(const std::string& dir) {
    auto entries = std::filesystem::directory_iterator(dir);
    return static_cast<size_t>(std::distance(begin(entries), end(entries)));
}

TEST(TargetFileGroup, AllDataReachesTheDiskBeforeAnyNameAndFailuresKeepTheirTargets) {
    ScratchDir dir;
    const std::string sub = dir / "sub";
    std::filesystem::create_directory(sub);
    dir.Write("kept-after-sync", "old one");
    dir.Write("kept-after-rename", "old two");
    // The records are globals shared with the recording calls, so they are reset before any file
    // is committed.
    Seen.clear();
    SyncFailsFor.clear();
    RenameFailsTo = "kept-after-rename";

    TargetFileGroup group;
    group.Add(Written(dir / "first", "1"));
    auto failing = Written(dir / "kept-after-sync", "new one");
    // The descriptor has to be taken while the file is open. It stays open until the commit, so no
    // other file of the group can have the same number.
    SyncFailsFor[failing->OpenDescriptor()] = true;
    group.Add(std::move(failing));
    group.Add(Written(dir / "kept-after-rename", "new two"));
    group.Add(Written(sub + "/second", "2"));
    EXPECT_EQ(ReadFile(dir / "first"), "") << "no file has its name before the commit";

    const auto failed = group.Commit();
    // All four syncs are recorded, the failing one included, but only three renames: a file whose
    // sync failed never reaches TakeName. Renames follow the order of Add.
    EXPECT_EQ(Seen, (std::vector<std::string>{"sync", "sync", "sync", "sync", "rename first",
                                              "rename kept-after-rename", "rename second"}));
    // Sync failures are collected before the first rename, so they come ahead of rename failures
    // in the result.
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(std::string(failed[0]->Failure().utf8_str()),
              "cannot write " + (dir / "kept-after-sync") + ": " + strerror(EIO));
    EXPECT_EQ(
        std::string(failed[1]->Failure().utf8_str()),
        "cannot rename a new file to " + (dir / "kept-after-rename") + ": " + strerror(EXDEV));
    EXPECT_EQ(ReadFile(dir / "first"), "1");
    EXPECT_EQ(ReadFile(sub + "/second"), "2");
    EXPECT_EQ(ReadFile(dir / "kept-after-sync"), "old one");
    EXPECT_EQ(ReadFile(dir / "kept-after-rename"), "old two");
    // The four are sub, first and the two kept targets.
    EXPECT_EQ(EntriesIn(dir.Path()), 4u) << "no temporary file is left";
    EXPECT_EQ(EntriesIn(sub), 1u);
    EXPECT_TRUE(group.Commit().empty()) << "the group is empty after its commit";
}

}  // namespace
