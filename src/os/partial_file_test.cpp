// Partial files: what a killed writer left is found through the record of names it made and
// removed, and nothing that only looks like it.
#include "os/partial_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>

#include "testing/scratch.h"

namespace {

// The record is process-wide: each test ends it, as a run would end.
class PartialFileTest : public ::testing::Test {
  protected:
    void TearDown() override { KeepPartialNamesIn(""); }
    ScratchDir Scratch;
    const std::string Record = Scratch / "record";
};

// A writer killed after making its file: the file stays under its recorded name.
std::string LeftByKilledWriter(const std::string& target) {
    std::string name;
    const int fd = CreatePartialFile(target, name);
    if (fd < 0) return "";
    close(fd);
    return name;
}

struct Planting {
    const char* what;
    // Makes the entry and returns its path; whether a recorded name is used is up to the case.
    std::function<std::string(const std::string& dir)> plant;
    bool removed;
};

TEST_F(PartialFileTest, OnlyRecordedLeftoversThatAreStillTheWritersGo) {
    const std::string dir = Scratch.Path();
    WriteFile(dir + "/passwd", "root:x:0:0\n");  // stands for an important system file
    const Planting plantings[] = {
        {"a file a killed writer left",
         [](const std::string& d) { return LeftByKilledWriter(d + "/inittab"); }, true},
        {"a link a killed writer left",
         [](const std::string& d) {
             std::string name;
             return CreatePartialLink("/nowhere", d + "/libcapi20.so", name) ? name : "";
         },
         true},
        {"an administrator's file named like a partial file, never recorded",
         [](const std::string& d) {
             WriteFile(d + "/.inittab.partial-Ab12Cd", "admin's");
             return d + "/.inittab.partial-Ab12Cd";
         },
         false},
        {"a recorded name now a second name of an important file",
         [](const std::string& d) {
             const std::string name = LeftByKilledWriter(d + "/group");
             unlink(name.c_str());
             return link((d + "/passwd").c_str(), name.c_str()) == 0 ? name : "";
         },
         false},
        {"a recorded name now a directory",
         [](const std::string& d) {
             const std::string name = LeftByKilledWriter(d + "/hosts");
             unlink(name.c_str());
             return mkdir(name.c_str(), 0755) == 0 ? name : "";
         },
         false},
        {"a recorded name now another user's file",
         [](const std::string& d) {
             const std::string name = LeftByKilledWriter(d + "/fstab");
             return chown(name.c_str(), geteuid() + 1, getegid()) == 0 ? name : "";
         },
         false},
        {"a finished writer's name, taken later by somebody else",
         [](const std::string& d) {
             const std::string name = LeftByKilledWriter(d + "/motd");
             ForgetPartialName(name);
             return name;
         },
         false},
    };
    KeepPartialNamesIn(Record);
    std::vector<std::string> expected;
    std::vector<std::string> planted;
    for (const Planting& p : plantings) {
        const std::string path = p.plant(dir);
        ASSERT_FALSE(path.empty()) << p.what;
        planted.push_back(path);
        if (p.removed) expected.push_back(path);
    }
    KeepPartialNamesIn("");

    EXPECT_EQ(RemoveRecordedPartialFiles(Record), expected);
    for (size_t i = 0; i < planted.size(); ++i) {
        EXPECT_EQ(ExistsEntry(planted[i]), !plantings[i].removed) << plantings[i].what;
    }
    EXPECT_EQ(ReadFile(dir + "/passwd"), "root:x:0:0\n");
    EXPECT_FALSE(ExistsEntry(Record)) << "every entry is dealt with";
    EXPECT_TRUE(RemoveRecordedPartialFiles(Record).empty()) << "a second run finds nothing";
}

TEST_F(PartialFileTest, ARecordThatIsNotTheProgramsOwnIsNeverRead) {
    KeepPartialNamesIn(Record);
    const std::string left = LeftByKilledWriter(Scratch / "inittab");
    KeepPartialNamesIn("");
    const std::string moved = Scratch / "elsewhere";
    ASSERT_EQ(rename(Record.c_str(), moved.c_str()), 0);
    const struct {
        const char* what;
        std::function<void()> make;
    } records[] = {
        {"a link to a record", [&] { ASSERT_EQ(symlink(moved.c_str(), Record.c_str()), 0); }},
        {"a second name of a record", [&] { ASSERT_EQ(link(moved.c_str(), Record.c_str()), 0); }},
        {"another user's record",
         [&] {
             ASSERT_EQ(link(moved.c_str(), Record.c_str()), 0);
             ASSERT_EQ(unlink(moved.c_str()), 0);
             ASSERT_EQ(chown(Record.c_str(), geteuid() + 1, getegid()), 0);
         }},
    };
    for (const auto& r : records) {
        r.make();
        EXPECT_TRUE(RemoveRecordedPartialFiles(Record).empty()) << r.what;
        EXPECT_TRUE(ExistsEntry(left)) << r.what;
        EXPECT_TRUE(ExistsEntry(Record)) << r.what;
        ASSERT_EQ(unlink(Record.c_str()), 0);
    }
}

TEST_F(PartialFileTest, NoRecordRemovesNothing) {
    const std::string lookAlike = Scratch.Write(".inittab.partial-Ab12Cd", "x");
    EXPECT_TRUE(RemoveRecordedPartialFiles(Scratch / "missing").empty());
    EXPECT_TRUE(ExistsEntry(lookAlike));
    // Without a record being kept, names are made and used all the same.
    const std::string name = LeftByKilledWriter(Scratch / "inittab");
    EXPECT_TRUE(ExistsEntry(name));
    EXPECT_FALSE(ExistsEntry(Record));
}

// A crash may cut the last entry short: the name it held was never used to make a file.
TEST_F(PartialFileTest, AnEntryCutShortIsNoName) {
    const std::string lookAlike = Scratch.Write(".inittab.partial-Ab12Cd", "admin's");
    WriteFile(Record, "+" + lookAlike, 0600);
    EXPECT_TRUE(RemoveRecordedPartialFiles(Record).empty());
    EXPECT_TRUE(ExistsEntry(lookAlike));
}

TEST_F(PartialFileTest, NamesSitBesideTheTargetAndAreRecognised) {
    KeepPartialNamesIn(Record);
    const std::string name = LeftByKilledWriter(Scratch / "10-telvar.rules");
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(name.substr(0, name.rfind('/')), Scratch.Path());
    const std::string base = name.substr(name.rfind('/') + 1);
    EXPECT_TRUE(IsPartialFileName(base)) << base;
    EXPECT_EQ(base.substr(0, 25), ".10-telvar.rules.partial-");
    EXPECT_EQ(ModeOf(name), 0600u);
    const struct {
        const char* name;
        bool partial;
    } names[] = {{".inittab.partial-Ab12Cd", true}, {".inittab.partial", false},
                 {"inittab.partial-abcdef", false}, {".x.partial-abc", false},
                 {".x.partial-ab/cde", false},      {".partial-abcdef", false}};
    for (const auto& n : names) EXPECT_EQ(IsPartialFileName(n.name), n.partial) << n.name;
}

// A name up to the system's limit still gets a partial name beside it, which stays within the limit
// and is recognised and removed like any other; a long name in a multibyte character set is cut
// between its characters.
TEST_F(PartialFileTest, LongNamesGetPartialNamesWithinTheLimit) {
    std::string umlauts;
    for (int i = 0; i < 127; ++i) umlauts += "\xc3\xa4";
    const struct {
        std::string name;
        size_t kept;  // bytes of the name in its partial name
    } targets[] = {{std::string(239, 'a'), 239},
                   {std::string(240, 'b'), 239},
                   {std::string(NAME_MAX, 'c'), 239},
                   {umlauts, 238}};
    KeepPartialNamesIn(Record);
    std::vector<std::string> left;
    for (const auto& t : targets) {
        const std::string name = LeftByKilledWriter(Scratch / t.name);
        ASSERT_FALSE(name.empty()) << t.name.size() << ": " << strerror(errno);
        const std::string base = name.substr(name.rfind('/') + 1);
        EXPECT_EQ(base.size(), 1 + t.kept + 15) << t.name.size();
        EXPECT_EQ(base.substr(1, t.kept + 1), t.name.substr(0, t.kept) + ".") << t.name.size();
        EXPECT_TRUE(IsPartialFileName(base)) << base;
        left.push_back(name);
    }
    KeepPartialNamesIn("");
    EXPECT_EQ(RemoveRecordedPartialFiles(Record), left);
}

// The entries of the record as written, each "+" or "-" and a path.
std::vector<std::string> RecordEntries(const std::string& record) {
    std::vector<std::string> entries;
    const std::string bytes = ReadFile(record);
    for (size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos;
         start = end + 1) {
        entries.push_back(bytes.substr(start, end - start));
    }
    return entries;
}

// A writer of many files records the names of a group at once, before it makes any of them. A
// reserved name that somebody else's file has taken in the meantime is never counted as ours,
// and one the writer never used names nothing.
TEST_F(PartialFileTest, ReservedNamesAreRecordedBeforeTheirFilesExist) {
    const std::string dir = Scratch.Path();
    KeepPartialNamesIn(Record);
    ReservePartialNames({dir + "/made", dir + "/taken", dir + "/unused"});
    const std::vector<std::string> reserved = RecordEntries(Record);
    ASSERT_EQ(reserved.size(), 3u);
    for (const std::string& entry : reserved) {
        EXPECT_EQ(entry[0], '+') << entry;
        EXPECT_FALSE(ExistsEntry(entry.substr(1))) << "recorded before it exists: " << entry;
    }
    const std::string takenName = reserved[1].substr(1);
    WriteFile(takenName, "somebody else's", 0600);

    const std::string made = LeftByKilledWriter(dir + "/made");
    EXPECT_EQ(made, reserved[0].substr(1)) << "the creation takes the reserved name";
    const std::string taken = LeftByKilledWriter(dir + "/taken");
    EXPECT_NE(taken, takenName);
    EXPECT_TRUE(IsPartialFileName(taken.substr(taken.rfind('/') + 1))) << taken;
    ReservePartialNames({});  // the reservation no creation took is released
    const std::string unusedName = reserved[2].substr(1);
    WriteFile(unusedName, "made later by somebody else", 0600);
    KeepPartialNamesIn("");

    EXPECT_EQ(RemoveRecordedPartialFiles(Record), (std::vector<std::string>{made, taken}));
    EXPECT_EQ(ReadFile(takenName), "somebody else's");
    EXPECT_EQ(ReadFile(unusedName), "made later by somebody else");
}

// Renames in a row note their names gone with one write at the end of the batch. A run killed
// before that leaves the names in the record, and the next run's cleanup finds nothing there to
// remove: the files went on to their targets.
TEST_F(PartialFileTest, NamesGoneInABatchAreNotedAtItsEnd) {
    const std::string dir = Scratch.Path();
    KeepPartialNamesIn(Record);
    std::vector<std::string> names;
    {
        GoneNamesBatch renames;
        for (const char* target : {"one", "two"}) {
            names.push_back(LeftByKilledWriter(dir + "/" + target));
            ASSERT_EQ(rename(names.back().c_str(), (dir + "/" + target).c_str()), 0);
            ForgetPartialName(names.back());
        }
        const std::vector<std::string> before = RecordEntries(Record);
        EXPECT_EQ(before, (std::vector<std::string>{"+" + names[0], "+" + names[1]}));
        WriteFile(Scratch / "killed-here", ReadFile(Record), 0600);
    }
    EXPECT_EQ(RecordEntries(Record), (std::vector<std::string>{"+" + names[0], "+" + names[1],
                                                               "-" + names[0], "-" + names[1]}));
    KeepPartialNamesIn("");
    EXPECT_TRUE(RemoveRecordedPartialFiles(Scratch / "killed-here").empty());
    EXPECT_EQ(ReadFile(dir + "/one"), "");
    EXPECT_EQ(ReadFile(dir + "/two"), "");
}

}  // namespace
