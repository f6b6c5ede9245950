// The queue of whole files: no file takes its name before its group's data is on the disk, a
// file that fails leaves its target as it was while the others go on, and nothing is left behind.
#include "os/target_file_queue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "os/partial_file.h"
#include "testing/scratch.h"

namespace {

// What the seam saw, in order: "sync" for each file's own sync, "check" for each check of a file
// its file system's flush wrote, "rename NAME" for each rename.
std::vector<std::string> Seen;
// Descriptors whose writing fails, and the target whose rename fails.
std::map<int, bool> WritingFailsFor;
std::string RenameFailsTo;

int Seeing(const char* what, int fd, int (*kernel)(int)) {
    Seen.push_back(what);
    if (WritingFailsFor.count(fd) != 0) {
        errno = EIO;
        return -1;
    }
    return kernel(fd);
}

int RecordedSync(int fd) {
    return Seeing("sync", fd, SystemWriteCalls().Sync);
}

int RecordedCheck(int fd) {
    return Seeing("check", fd, SystemWriteCalls().CheckWritten);
}

int RecordedRename(const char* from, const char* to) {
    const std::string name = std::filesystem::path(to).filename();
    Seen.push_back("rename " + name);
    if (name == RenameFailsTo) {
        errno = EXDEV;
        return -1;
    }
    return rename(from, to);
}

const WriteCalls& RecordingCalls() {
    const WriteCalls& kernel = SystemWriteCalls();
    static const WriteCalls calls = {kernel.CreateTemporary, kernel.Write, RecordedSync,
                                     RecordedCheck,          kernel.Close, RecordedRename};
    return calls;
}

std::unique_ptr<TargetFile> Written(const std::string& path, const std::string& content) {
    auto file = std::make_unique<TargetFile>(FailureReport::Quiet, RecordingCalls());
    EXPECT_TRUE(file->Create(path, 0644, TargetMode::Exact) &&
                file->Write(content.data(), content.size()));
    return file;
}

size_t EntriesIn(const std::string& dir) {
    auto entries = std::filesystem::directory_iterator(dir);
    return static_cast<size_t>(std::distance(begin(entries), end(entries)));
}

std::string FailureOf(const TargetFileQueue::Files& failed, size_t index) {
    return index < failed.size() ? std::string(failed[index]->Failure().utf8_str()) : "";
}

TEST(TargetFileQueue, EachGroupsDataReachesTheDiskBeforeItsNamesAndFailuresKeepTheirTargets) {
    ScratchDir dir;
    const std::string sub = dir / "sub";
    std::filesystem::create_directory(sub);
    dir.Write("kept-after-sync", "old one");
    dir.Write("kept-after-rename", "old two");
    Seen.clear();
    WritingFailsFor.clear();
    RenameFailsTo = "kept-after-rename";

    TargetFileQueue queue;
    queue.Add(Written(dir / "first", "1"));
    auto failing = Written(dir / "kept-after-sync", "new one");
    WritingFailsFor[failing->OpenDescriptor()] = true;
    queue.Add(std::move(failing));
    EXPECT_TRUE(queue.EndGroup().empty());
    EXPECT_EQ(ReadFile(dir / "first"), "") << "the group takes its names after the next";

    queue.Add(Written(dir / "kept-after-rename", "new two"));
    queue.Add(Written(sub + "/second", "2"));
    const auto failedFirst = queue.EndGroup();
    ASSERT_EQ(failedFirst.size(), 1u);
    EXPECT_EQ(FailureOf(failedFirst, 0),
              "cannot write " + (dir / "kept-after-sync") + ": " + strerror(EIO));
    EXPECT_EQ(ReadFile(dir / "first"), "1");
    EXPECT_EQ(ReadFile(sub + "/second"), "");

    const auto failedLast = queue.Finish();
    ASSERT_EQ(failedLast.size(), 1u);
    EXPECT_EQ(FailureOf(failedLast, 0), "cannot rename a new file to " +
                                            (dir / "kept-after-rename") + ": " + strerror(EXDEV));
    EXPECT_EQ(Seen, (std::vector<std::string>{"check", "check", "rename first", "check", "check",
                                              "rename kept-after-rename", "rename second"}));
    EXPECT_EQ(ReadFile(sub + "/second"), "2");
    EXPECT_EQ(ReadFile(dir / "kept-after-sync"), "old one");
    EXPECT_EQ(ReadFile(dir / "kept-after-rename"), "old two");
    EXPECT_EQ(EntriesIn(dir.Path()), 4u) << "no temporary file is left";
    EXPECT_EQ(EntriesIn(sub), 1u);
    EXPECT_TRUE(queue.Finish().empty()) << "nothing is committed twice";
}

int FlushFails(int) {
    errno = EIO;
    return -1;
}

// A file system that cannot be flushed as a whole (syncfs failing) still gets each file whole on
// the disk before its name: each file is synced on its own, and one whose sync fails keeps its
// target.
TEST(TargetFileQueue, FilesOfAFileSystemThatCannotBeFlushedAreSyncedEachOnItsOwn) {
    ScratchDir dir;
    dir.Write("kept", "old");
    Seen.clear();
    WritingFailsFor.clear();
    RenameFailsTo.clear();

    TargetFileQueue queue(FlushFails);
    queue.Add(Written(dir / "new", "1"));
    auto failing = Written(dir / "kept", "new");
    WritingFailsFor[failing->OpenDescriptor()] = true;
    queue.Add(std::move(failing));
    EXPECT_TRUE(queue.EndGroup().empty());
    const auto failed = queue.Finish();

    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(FailureOf(failed, 0), "cannot write " + (dir / "kept") + ": " + strerror(EIO));
    EXPECT_EQ(Seen, (std::vector<std::string>{"sync", "sync", "rename new"}));
    EXPECT_EQ(ReadFile(dir / "new"), "1");
    EXPECT_EQ(ReadFile(dir / "kept"), "old");
    EXPECT_EQ(EntriesIn(dir.Path()), 2u);
}

// A writer that stops without finishing (an exception, a return on the way) leaves every target
// as it was and no temporary file, whichever stage its files had reached.
TEST(TargetFileQueue, FilesNotCommittedAreDropped) {
    ScratchDir dir;
    dir.Write("rules", "old");
    Seen.clear();
    WritingFailsFor.clear();
    RenameFailsTo.clear();
    {
        TargetFileQueue queue;
        queue.Add(Written(dir / "rules", "flushing"));
        EXPECT_TRUE(queue.EndGroup().empty());
        queue.Add(Written(dir / "other", "being written"));
    }
    EXPECT_EQ(ReadFile(dir / "rules"), "old");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

// What the record of partial names held at each flush.
std::string RecordPath;
std::vector<std::string> RecordAtFlush;
std::atomic<size_t> FlushesSeen{0};

int FlushSeeingTheRecord(int fd) {
    RecordAtFlush.push_back(ReadFile(RecordPath));
    FlushesSeen.store(RecordAtFlush.size());
    return syncfs(fd);
}

// Ending a group records the next group's names, and the flush it starts finds them on the record.
// (That they come before the flush, not merely before it reads the record, is the code's order:
// the flush runs on a thread of its own.)
TEST(TargetFileQueue, EndingAGroupRecordsTheNextGroupsNames) {
    ScratchDir dir;
    RecordPath = dir / "record";
    RecordAtFlush.clear();
    FlushesSeen.store(0);
    KeepPartialNamesIn(RecordPath);
    {
        TargetFileQueue queue(FlushSeeingTheRecord);
        queue.Add(Written(dir / "first", "1"));
        EXPECT_TRUE(queue.EndGroup({dir / "second"}).empty());
        for (int waited = 0; FlushesSeen.load() == 0 && waited < 10000; ++waited) usleep(1000);
        EXPECT_EQ(FlushesSeen.load(), 1u) << "the flush has read the record";
        queue.Add(Written(dir / "second", "2"));
        EXPECT_TRUE(queue.Finish().empty());
    }
    KeepPartialNamesIn("");
    ASSERT_EQ(RecordAtFlush.size(), 2u);
    EXPECT_NE(RecordAtFlush[0].find(dir / ".second.partial-"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "first"), "1");
    EXPECT_EQ(ReadFile(dir / "second"), "2");
}

}  // namespace
