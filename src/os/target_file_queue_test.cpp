// The queue of whole files: no file takes its name before its group's data is on the disk, a
// file that fails leaves its target as it was while the others go on, and nothing is left behind.
#include "os/target_file_queue.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/log.h>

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

// Renames tried so far, for a test that waits for the helper thread's.
std::atomic<int> Renames{0};

int RecordedRename(const char* from, const char* to) {
    const std::string name = std::filesystem::path(to).filename();
    Seen.push_back("rename " + name);
    const int result = name == RenameFailsTo ? (errno = EXDEV, -1) : rename(from, to);
    Renames.fetch_add(1);
    return result;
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

    queue.Add(Written(dir / "kept-after-rename", "new two"));
    queue.Add(Written(sub + "/second", "2"));
    const auto failedFirst = queue.EndGroup();
    ASSERT_EQ(failedFirst.size(), 1u);
    EXPECT_EQ(FailureOf(failedFirst, 0),
              "cannot write " + (dir / "kept-after-sync") + ": " + strerror(EIO));
    EXPECT_EQ(ReadFile(dir / "first"), "1");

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

// The helper thread renames a group once it is on the disk; a failure there is shown when the
// writer ends its next group, on the writer's own thread, where the log belongs.
TEST(TargetFileQueue, AFailureOfTheHelperThreadIsShownOnTheWritersThread) {
    ScratchDir dir;
    dir.Write("kept", "old");
    Seen.clear();
    WritingFailsFor.clear();
    RenameFailsTo = "kept";
    Renames.store(0);
    wxLogBuffer* errors = new wxLogBuffer;
    wxLog* previous = wxLog::SetActiveTarget(errors);

    TargetFileQueue queue;
    auto file = std::make_unique<TargetFile>(FailureReport::StandardError, RecordingCalls());
    ASSERT_TRUE(file->Create(dir / "kept", 0644, TargetMode::Exact) && file->Write("new", 3));
    queue.Add(std::move(file));
    EXPECT_TRUE(queue.EndGroup().empty());
    for (int waited = 0; Renames.load() == 0 && waited < 10000; ++waited) usleep(1000);
    EXPECT_EQ(Renames.load(), 1) << "the helper thread has tried the rename";
    const wxString shownEarly = errors->GetBuffer();
    const auto failed = queue.EndGroup();
    const wxString shown = errors->GetBuffer();
    delete wxLog::SetActiveTarget(previous);

    EXPECT_TRUE(shownEarly.empty()) << shownEarly;
    ASSERT_EQ(failed.size(), 1u);
    const std::string reason =
        "cannot rename a new file to " + (dir / "kept") + ": " + strerror(EXDEV);
    EXPECT_EQ(FailureOf(failed, 0), reason);
    EXPECT_NE(std::string(shown.utf8_str()).find(reason), std::string::npos) << shown;
    EXPECT_EQ(ReadFile(dir / "kept"), "old");
    EXPECT_TRUE(queue.Finish().empty());
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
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

// A writer that stops without finishing (an exception, a return on the way) leaves no temporary
// file: a group it ended is whole on the disk and takes its names, the files of the group it was
// writing are dropped and their targets stay as they were.
TEST(TargetFileQueue, FilesOfAGroupNotEndedAreDropped) {
    ScratchDir dir;
    dir.Write("rules", "old");
    dir.Write("other", "old other");
    Seen.clear();
    WritingFailsFor.clear();
    RenameFailsTo.clear();
    {
        TargetFileQueue queue;
        queue.Add(Written(dir / "rules", "flushing"));
        EXPECT_TRUE(queue.EndGroup().empty());
        queue.Add(Written(dir / "other", "being written"));
    }
    EXPECT_EQ(ReadFile(dir / "rules"), "flushing");
    EXPECT_EQ(ReadFile(dir / "other"), "old other");
    EXPECT_EQ(EntriesIn(dir.Path()), 2u);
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

int NoFlush(int) {
    return 0;
}

// The writer creates a group's files under their reserved names, and drops some, while the helper
// renames the group before and notes its names gone: with a flush that returns at once the two
// overlap. The record ends with every name accounted for, so a later run's clean-up removes
// nothing.
TEST(TargetFileQueue, GroupsWrittenWhileTheHelperRenamesLeaveARecordWithNothingToRemove) {
    ScratchDir dir;
    const std::string record = dir / "record";
    const size_t groups = 4, files = 200, dropEvery = 10;
    size_t made = 0;
    auto targetsOf = [&](size_t group) {
        std::vector<std::string> targets;
        if (group >= groups) return targets;
        for (size_t i = 0; i < files; ++i) {
            targets.push_back(dir / ("g" + std::to_string(group) + "-" + std::to_string(i)));
        }
        return targets;
    };
    KeepPartialNamesIn(record);
    ReservePartialNames(targetsOf(0));
    {
        TargetFileQueue queue(NoFlush);
        for (size_t group = 0; group < groups; ++group) {
            for (const std::string& target : targetsOf(group)) {
                auto file = std::make_unique<TargetFile>(FailureReport::Quiet);
                ASSERT_TRUE(file->Create(target, 0644, TargetMode::Exact) && file->Write("x", 1));
                if (++made % dropEvery == 0) {
                    file->Drop();  // a writer giving up a file notes its name gone too
                } else {
                    queue.Add(std::move(file));
                }
            }
            EXPECT_TRUE(queue.EndGroup(targetsOf(group + 1)).empty());
        }
        EXPECT_TRUE(queue.Finish().empty());
    }
    KeepPartialNamesIn("");
    EXPECT_TRUE(RemoveRecordedPartialFiles(record).empty());
    EXPECT_EQ(EntriesIn(dir.Path()), groups * files - groups * files / dropEvery)
        << "every file kept at its name, nothing else";
    EXPECT_EQ(ReadFile(dir / "g3-198"), "x");
    EXPECT_FALSE(std::filesystem::exists(dir / "g3-199"));
}

}  // namespace
