// CopyFiles and PayloadSize on archives built here, with the target directories in a temp dir.
#include "payload/copy_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/datetime.h>
#include <wx/log.h>
#include <wx/strconv.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/payload_format.h"
#include "core/run_plan.h"
#include "core/setup_log.h"
#include "core/source_dir.h"
#include "payload/payload_size.h"
#include "testing/scratch.h"

namespace {
namespace fs = std::filesystem;

struct ZipItem {
    std::string name;
    std::string data;
    int mode = 0644;       // permission bits stored in the upper half of the attributes
    bool unixMode = true;  // false: an archive made where there are no Unix modes
    bool stored = false;
    bool dir = false;
    // The mode's type bits; none: a file's, or a directory's as dir says.
    std::optional<wxUint32> type = std::nullopt;
};

const wxUint32 DosDirectory = 0x10, DosArchive = 0x20;
const wxDateTime EntryTime(15, wxDateTime::Mar, 2011, 10, 30, 0);

void WriteZip(const std::string& path, const std::vector<ZipItem>& items,
              const wxString& comment = wxString()) {
    wxFileOutputStream file(path);
    wxZipOutputStream zip(file);
    zip.SetComment(comment);
    for (const ZipItem& item : items) {
        auto* entry = new wxZipEntry(wxString::FromUTF8(item.name), EntryTime);
        if (item.dir) entry->SetIsDir();
        if (item.stored) entry->SetMethod(wxZIP_METHOD_STORE);
        if (item.unixMode) {
            entry->SetSystemMadeBy(wxZIP_SYSTEM_UNIX);
            wxUint32 type = item.type.value_or(item.dir ? 040000 : 0100000);
            entry->SetExternalAttributes((type | item.mode) << 16 | (item.dir ? DosDirectory : 0));
        } else {
            entry->SetSystemMadeBy(wxZIP_SYSTEM_MSDOS);
            entry->SetExternalAttributes(item.dir ? DosDirectory : DosArchive);
        }
        zip.PutNextEntry(entry);
        zip.Write(item.data.data(), item.data.size());
    }
    zip.Close();
}

// An incompressible text of the given length, so that deflated data stays long enough to damage.
std::string Noise(size_t length, unsigned seed) {
    std::string text(length, '\0');
    for (char& c : text) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return text;
}

struct HookCall {
    wxString name;
    int index;
    int total;
};

class PayloadCopyTest : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(Base / "home");
        fs::create_directories(Base / "pkg");
        fs::create_directories(Base / "work");
        InWork.emplace(Base / "work");
        SavedUmask = umask(022);
        EXPECT_TRUE(InitSourceDir(wxString((Base / "pkg" / "setup").string())));

        Log.emplace(wxString((Base / "home" / "setup.log").string()), time(nullptr));
        Plan.Components = ComponentDriver | ComponentConsoleTools;
        Plan.Platform = PlatformX86_64 | PlatformGtk2;
        Product = Base / "usr" / "lib" / "telvar";
        Plan.ProductDir = Product.string();
        Plan.TargetDirs.push_back(wxString());
        Plan.TargetDirs.push_back(Product.string());
        for (const char* sub : {"de", "en", "build"}) {
            Plan.TargetDirs.push_back((Product / sub).string());
        }
        LogStart = LogText().size();
    }

    void TearDown() override {
        Log.reset();
        umask(SavedUmask);
    }

    std::string Archive() const { return (Base / "pkg" / "data.zip").string(); }

    std::string LogText() {
        if (Log) Log->Flush();
        return ReadFile(Base / "home" / "setup.log");
    }

    // The messages written since the test began, without their time stamps.
    std::vector<std::string> LogMessages() {
        std::vector<std::string> messages;
        std::istringstream lines(LogText().substr(LogStart));
        for (std::string line; std::getline(lines, line);) {
            size_t colon = line.find(": ");
            messages.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
        }
        return messages;
    }

    ScratchDir Scratch;
    const fs::path Base{Scratch.Path()};
    fs::path Product;
    std::optional<ScopedWorkingDir> InWork;
    mode_t SavedUmask = 0;
    size_t LogStart = 0;
    RunPlan Plan;
    std::optional<SetupLog> Log;
    std::vector<HookCall> Calls;
    int StopAtCall = 0;  // the 1-based call that answers false; 0 for none

    // The entries the check before any change finds unwritable, as the copy would log them.
    std::vector<std::string> Refused() {
        std::vector<std::string> lines;
        const std::optional<PayloadSurvey> survey = SurveyPayload(Plan);
        if (!survey) return {"payload unreadable"};
        for (const wxString& line : survey->Refusals) lines.push_back(line.utf8_str().data());
        return lines;
    }

    // The copy with a progress callback that records each call.
    bool Copy() {
        return CopyFiles(Plan, *Log, [this](const wxString& name, int index, int total) {
            Calls.push_back({name, index, total});
            return static_cast<int>(Calls.size()) != StopAtCall;
        });
    }
};

int Permissions(const fs::path& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

TEST_F(PayloadCopyTest, OnlyTheThirdOfThreeEntriesSelected) {
    Plan.Components = ComponentDriver;
    Plan.Platform = PlatformI386 | PlatformGtk2;
    WriteZip(Archive(), {{"1/2/0/telwatch", "tools"},
                         {"1/1/2/lib64.so", "64 bit"},
                         {"1/1/8/telconf", "gtk2 config"}});
    EXPECT_EQ(PayloadSize(Plan), 11);
    EXPECT_TRUE(Copy());
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].name, wxT("1/1/8/telconf"));
    EXPECT_EQ(Calls[0].index, 2);
    EXPECT_EQ(Calls[0].total, 3);
    EXPECT_EQ(ReadFile(Product / "telconf"), "gtk2 config");
    EXPECT_FALSE(fs::exists(Product / "telwatch"));
    EXPECT_FALSE(fs::exists(Product / "lib64.so"));
    EXPECT_TRUE(LogMessages().empty());
}

TEST_F(PayloadCopyTest, NothingSelectedTouchesNothing) {
    WriteZip(Archive(), {{"1/4/0/gui", "x"}, {"1/1/1/i386only", "y"}, {"1/0/0/never", "z"}});
    EXPECT_EQ(PayloadSize(Plan), 0);
    EXPECT_TRUE(Copy());
    EXPECT_TRUE(Calls.empty());
    EXPECT_FALSE(fs::exists(Base / "usr"));
    EXPECT_TRUE(fs::is_empty(Base / "work"));
    EXPECT_TRUE(LogMessages().empty());
}

// Without its payload an installation would link the system's libraries to nothing.
TEST_F(PayloadCopyTest, ArchivesThatCannotBeReadFailTheCopy) {
    const std::pair<const char*, std::string> cases[] = {
        {"missing", ""}, {"empty", "-"}, {"no zip archive", "-just some text\n"}};
    for (const auto& [what, content] : cases) {
        SCOPED_TRACE(what);
        fs::remove(Archive());
        if (!content.empty()) WriteFile(Archive(), content.substr(1));
        LogStart = LogText().size();
        wxLogNull quiet;
        EXPECT_EQ(PayloadSize(Plan), std::nullopt);
        EXPECT_FALSE(Copy());
        EXPECT_TRUE(Calls.empty());
        EXPECT_EQ(LogMessages(), std::vector<std::string>{"Couldn't read payload " + Archive()});
    }
}

TEST_F(PayloadCopyTest, EachDirectoryNumberHasItsPlace) {
    WriteZip(Archive(), {{"0/1/0/here.txt", "zero"},
                         {"1/1/0/telconf", "one"},
                         {"2/2/0/setup.mo", "two", 0644, true, true},
                         {"3/2/0/setup.mo", "three"},
                         {"4/1/0/Makefile.in", "four"},
                         {"4/1/0/extra/segments", "five segments"}});
    EXPECT_TRUE(Copy());
    EXPECT_EQ(ReadFile(Base / "work" / "here.txt"), "zero");
    EXPECT_EQ(ReadFile(Product / "telconf"), "one");
    EXPECT_EQ(ReadFile(Product / "de" / "setup.mo"), "two");
    EXPECT_EQ(ReadFile(Product / "en" / "setup.mo"), "three");
    EXPECT_EQ(ReadFile(Product / "build" / "Makefile.in"), "four");
    EXPECT_EQ(ReadFile(Product / "build" / "extra"), "five segments");
    // Every missing parent was made, with the usual directory bits.
    EXPECT_EQ(Permissions(Base / "usr" / "lib"), 0755);
    EXPECT_EQ(Permissions(Product / "build"), 0755);
    EXPECT_TRUE(LogMessages().empty());
}

TEST_F(PayloadCopyTest, ModesAndTimesOfTheFiles) {
    fs::create_directories(Product);
    WriteFile(Product / "existing", "old content that is longer than the new");
    chmod((Product / "existing").c_str(), 0600);
    WriteZip(Archive(), {{"1/1/0/readable", "r", 0640},
                         {"1/1/0/program", "p", 0777},
                         {"1/1/0/setuid", "s", 04755},
                         {"1/1/0/existing", "new", 0755},
                         {"1/1/0/nomode", "n", 0, false}});
    EXPECT_TRUE(Copy());
    EXPECT_EQ(Permissions(Product / "readable"), 0640);
    EXPECT_EQ(Permissions(Product / "program"), 0755);  // less the umask
    EXPECT_EQ(Permissions(Product / "setuid"), 0755);   // permission bits only
    EXPECT_EQ(Permissions(Product / "existing"), 0600);
    EXPECT_EQ(ReadFile(Product / "existing"), "new");
    EXPECT_EQ(Permissions(Product / "nomode"), 0);
    struct stat info;
    ASSERT_EQ(stat((Product / "readable").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, EntryTime.GetTicks());
    EXPECT_EQ(info.st_atime, EntryTime.GetTicks());
}

// Nothing may land outside the five directories, and no entry may replace a directory.
// A FIFO at a target path is left alone: it is neither waited on nor replaced.
TEST_F(PayloadCopyTest, NamesThatCannotBeFilesAreCreateFailures) {
    fs::create_directories(Product);
    ASSERT_EQ(mkfifo((Product / "fifo").c_str(), 0644), 0);
    WriteZip(Archive(), {{"1/1/0/", "", 0755, true, false, true},
                         {"1/1/0/sub/", "", 0755, true, false, true},
                         {"1/1/0/.", "dot"},
                         {"2/1/0/..", "dotdot"},
                         {"0/1/0/..", "dotdot"},
                         {"1/1/0/fifo", "into the fifo"},
                         {"1/1/0/after", "still copied"}});
    EXPECT_FALSE(Copy());
    std::string p = Product.string();
    std::vector<std::string> expected = {
        "Couldn't create file " + p + "/",  "Couldn't create file " + p + "/sub",
        "Couldn't create file " + p + "/.", "Couldn't create file " + p + "/de/..",
        "Couldn't create file ..",          "Couldn't create file " + p + "/fifo",
    };
    EXPECT_EQ(LogMessages(), expected);
    // The FIFO is what stands at the target, not what the payload holds: only the copy finds it.
    expected.pop_back();
    EXPECT_EQ(Refused(), expected);
    EXPECT_EQ(Calls.size(), 7u);
    EXPECT_TRUE(fs::is_fifo(Product / "fifo"));
    EXPECT_FALSE(fs::exists(Product / "sub"));
    EXPECT_EQ(ReadFile(Product / "after"), "still copied");
    EXPECT_EQ(fs::directory_entry(Base / "usr" / "lib").is_directory(), true);
    EXPECT_EQ(std::distance(fs::directory_iterator(Base), fs::directory_iterator()), 4);
    EXPECT_EQ(std::distance(fs::directory_iterator(Product), fs::directory_iterator()), 3);
}

// An entry's data is a file's content only when the entry is stored as a file: a link's data is
// the text of the link, which must never take the place of the library it names. Writers that
// keep only the permission bits, or no Unix mode at all, store files.
TEST_F(PayloadCopyTest, EntriesStoredAsOtherThanFilesAreCreateFailures) {
    WriteZip(Archive(),
             {{"1/7/0/libcapi20.so.3", "the library"},
              {"1/7/0/libcapi20.so.2", "libcapi20.so.3", 0777, true, false, false, 0120000},
              {"1/1/0/subdir", "", 0755, true, false, false, 040000},
              {"1/1/0/pipe", "", 0644, true, false, false, 010000},
              {"1/1/0/bits-only", "permission bits alone", 0640, true, false, false, 0},
              {"1/1/0/from-dos", "no Unix mode", 0, false}});
    EXPECT_FALSE(Copy());
    const std::string p = Product.string();
    const std::vector<std::string> expected = {"Couldn't create file " + p + "/libcapi20.so.2",
                                               "Couldn't create file " + p + "/subdir",
                                               "Couldn't create file " + p + "/pipe"};
    EXPECT_EQ(LogMessages(), expected);
    EXPECT_EQ(Refused(), expected);
    EXPECT_EQ(Calls.size(), 6u);
    EXPECT_EQ(ReadFile(Product / "libcapi20.so.3"), "the library");
    EXPECT_EQ(ReadFile(Product / "bits-only"), "permission bits alone");
    EXPECT_EQ(Permissions(Product / "bits-only"), 0640);
    EXPECT_EQ(ReadFile(Product / "from-dos"), "no Unix mode");
    for (const char* name : {"libcapi20.so.2", "subdir", "pipe"}) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(Product / name))) << name;
    }
}

// The record of temporary names tells the next run which files to remove: no payload entry may
// replace it, whichever directory number reaches the product directory. Elsewhere the name is
// only a name.
TEST_F(PayloadCopyTest, TheRecordOfTemporaryNamesIsNeverAPayloadFile) {
    const std::string record = (Product / ".temporary-names").string();
    WriteFile(record, std::string("+/run/x.partial-ABCDEF\0", 23), 0600);
    InWork.emplace(Product.string());
    WriteZip(Archive(), {{"1/1/0/.temporary-names", "+/root/.victim.partial-ABCDEF"},
                         {"0/1/0/.temporary-names", "+/root/.victim.partial-ABCDEF"},
                         {"2/1/0/.temporary-names", "only a name here"},
                         {"1/1/0/after", "still copied"}});
    const std::vector<std::string> expected = {"Couldn't create file " + record,
                                               "Couldn't create file .temporary-names"};
    EXPECT_EQ(Refused(), expected);
    EXPECT_FALSE(Copy());
    EXPECT_EQ(LogMessages(), expected);
    EXPECT_EQ(ReadFile(record), std::string("+/run/x.partial-ABCDEF\0", 23));
    EXPECT_EQ(ReadFile(Product / "de" / ".temporary-names"), "only a name here");
    EXPECT_EQ(ReadFile(Product / "after"), "still copied");
}

// A name as long as the system allows is written under a partial name within that limit.
TEST_F(PayloadCopyTest, NamesUpToTheSystemsLimitAreCopied) {
    const std::string longest(NAME_MAX, 'x'), shorter(240, 'y');
    WriteZip(Archive(), {{"2/1/0/" + longest, "longest"}, {"1/1/0/" + shorter, "shorter"}});
    EXPECT_TRUE(Copy());
    EXPECT_EQ(ReadFile(Product / "de" / longest), "longest");
    EXPECT_EQ(ReadFile(Product / shorter), "shorter");
    EXPECT_TRUE(LogMessages().empty());
}

// A link at a target path is replaced by the file; what it pointed at stays as it was.
TEST_F(PayloadCopyTest, LinkAtATargetIsReplacedNotWrittenThrough) {
    fs::path outside = Base / "outside";
    WriteFile(outside, "keep");
    fs::create_directories(Product);
    fs::create_symlink(outside, Product / "link");
    fs::create_symlink(Base / "nowhere", Product / "dangling");
    WriteZip(Archive(), {{"1/1/0/link", "payload", 0640}, {"1/1/0/dangling", "payload"}});
    EXPECT_TRUE(Copy());
    EXPECT_EQ(ReadFile(outside), "keep");
    EXPECT_FALSE(fs::exists(Base / "nowhere"));
    for (const char* name : {"link", "dangling"}) {
        EXPECT_FALSE(fs::is_symlink(Product / name)) << name;
        EXPECT_EQ(ReadFile(Product / name), "payload") << name;
    }
    EXPECT_EQ(Permissions(Product / "link"), 0640);
}

TEST_F(PayloadCopyTest, TargetDirectoryThatCannotBeMade) {
    fs::create_directories(Base / "usr" / "lib");
    WriteFile(Product, "a file where the product directory belongs");
    WriteZip(Archive(), {{"1/1/0/telconf", "x"}, {"0/1/0/local", "y"}});
    EXPECT_FALSE(Copy());
    EXPECT_EQ(LogMessages(),
              std::vector<std::string>{"Couldn't create file " + Product.string() + "/telconf"});
    EXPECT_EQ(ReadFile(Base / "work" / "local"), "y");
}

// A file-size limit stands in for a full disk: every file that does not fit is one write
// failure, and the walk goes on. A file that failed never stands at its path half written: an
// earlier file of that name stays whole, and no temporary file is left.
TEST_F(PayloadCopyTest, WriteFailuresAreLoggedPerFileAndTheWalkGoesOn) {
    WriteFile(Product / "big2", "the earlier installation's file");
    WriteZip(Archive(), {{"1/1/0/big1", Noise(300000, 1)},
                         {"1/1/0/small", "fits"},
                         {"1/1/0/big2", Noise(20000, 2), 0644, true, true}});
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 8192;
    auto previous = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limited);
    bool result = Copy();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(result);
    std::string p = Product.string();
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{"Couldn't write file " + p + "/big1",
                                                       "Couldn't write file " + p + "/big2"}));
    EXPECT_EQ(ReadFile(Product / "small"), "fits");
    EXPECT_FALSE(fs::exists(Product / "big1"));
    EXPECT_EQ(ReadFile(Product / "big2"), "the earlier installation's file");
    EXPECT_EQ(std::distance(fs::directory_iterator(Product), fs::directory_iterator()), 2);
}

// Files go to the disk in groups no larger than a share of the descriptors the process may open:
// with few of them, a payload spans many groups, and every file arrives whole, once.
TEST_F(PayloadCopyTest, APayloadOfManyGroupsArrivesWhole) {
    std::vector<ZipItem> items;
    for (int i = 0; i < 45; ++i) items.push_back({"1/1/0/file" + std::to_string(i), Noise(100, i)});
    items.push_back({"2/1/0/last", "in another directory"});
    WriteZip(Archive(), items);
    rlimit saved;
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 40;
    setrlimit(RLIMIT_NOFILE, &limited);
    const bool result = Copy();
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_TRUE(result);
    EXPECT_EQ(Calls.size(), items.size());
    for (int i = 0; i < 45; ++i) {
        EXPECT_EQ(ReadFile(Product / ("file" + std::to_string(i))), Noise(100, i)) << i;
    }
    EXPECT_EQ(ReadFile(Product / "de" / "last"), "in another directory");
    EXPECT_EQ(std::distance(fs::directory_iterator(Product), fs::directory_iterator()), 46);
    EXPECT_TRUE(LogMessages().empty());
}

TEST_F(PayloadCopyTest, TheHookStopsTheCopy) {
    StopAtCall = 2;
    WriteZip(Archive(), {{"1/1/0/first", "1"}, {"1/1/0/second", "2"}, {"1/1/0/third", "3"}});
    EXPECT_FALSE(Copy());
    EXPECT_EQ(Calls.size(), 2u);
    EXPECT_EQ(LogMessages(), std::vector<std::string>{"UICopyFiles returned FALSE"});
    EXPECT_TRUE(fs::exists(Product / "first"));
    EXPECT_FALSE(fs::exists(Product / "second"));
    EXPECT_FALSE(fs::exists(Product / "third"));
}

// Damage to the archive at a known place: the three entries' data, and the directory behind them.
struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
    const char* message;     // the log entry, with %s for the path it names
    const char* namedEntry;  // the entry whose target path the entry names, or null for the archive
    std::vector<const char*> written;
};

size_t DataOffset(const std::string& zip, size_t header) {
    auto u16 = [&](size_t at) {
        return static_cast<unsigned char>(zip[at]) | static_cast<unsigned char>(zip[at + 1]) << 8;
    };
    return header + 30 + u16(header + 26) + u16(header + 28);
}

std::vector<size_t> Signatures(const std::string& zip, const std::string& magic) {
    std::vector<size_t> found;
    for (size_t at = zip.find(magic); at != std::string::npos; at = zip.find(magic, at + 1)) {
        found.push_back(at);
    }
    return found;
}

uint32_t U32(const std::string& zip, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(zip[at + i]);
    return value;
}

void SetU32(std::string& zip, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>(value >> (8 * i));
}

TEST_F(PayloadCopyTest, DamagedPayloadFailsTheCopy) {
    const std::string Local("PK\3\4", 4), Central("PK\1\2", 4), End("PK\5\6", 4);
    const Damage damages[] = {
        {"deflated data",
         [&](std::string& z) { z[DataOffset(z, Signatures(z, Local)[1]) + 500] ^= 0x55; },
         "Couldn't read file %s",
         "second",
         {"first"}},
        {"stored data fails its checksum",
         [&](std::string& z) { z[DataOffset(z, Signatures(z, Local)[0]) + 7] ^= 0x01; },
         "Couldn't read file %s",
         "first",
         {}},
        {"directory size larger than the data",
         [&](std::string& z) { SetU32(z, Signatures(z, Central)[1] + 24, 40001); },
         "Couldn't read file %s",
         "second",
         {"first"}},
        {"directory checksum differs",
         [&](std::string& z) { z[Signatures(z, Central)[1] + 16] ^= 0x01; },
         "Couldn't read file %s",
         "second",
         {"first"}},
        {"directory size smaller than the data",
         [&](std::string& z) { SetU32(z, Signatures(z, Central)[1] + 24, 39999); },
         "Couldn't read file %s",
         "second",
         {"first"}},
        {"compressed data cut short",
         [&](std::string& z) {
             size_t central = Signatures(z, Central)[1];
             SetU32(z, central + 20, U32(z, central + 20) - 100);
         },
         "Couldn't read file %s",
         "second",
         {"first"}},
        {"directory entry destroyed",
         [&](std::string& z) { z[Signatures(z, Central)[2]] = 'X'; },
         "Couldn't read payload %s",
         nullptr,
         {"first", "second"}},
        {"end record declares more entries",
         [&](std::string& z) {
             z[Signatures(z, End)[0] + 8] = 4;
             z[Signatures(z, End)[0] + 10] = 4;
         },
         "Couldn't read payload %s",
         nullptr,
         {"first", "second", "third"}},
        {"archive cut short",
         [&](std::string& z) { z.resize(z.size() * 2 / 3); },
         "Couldn't read payload %s",
         nullptr,
         {}},
        {"last byte of the comment missing",
         [&](std::string& z) { z.resize(z.size() - 1); },
         "Couldn't read payload %s",
         nullptr,
         {}},
        {"comment length wrong",
         [&](std::string& z) { ++z[Signatures(z, End)[0] + 20]; },
         "Couldn't read payload %s",
         nullptr,
         {}},
    };
    const std::map<std::string, std::string> contents = {
        {"first", Noise(30000, 3)}, {"second", Noise(40000, 4)}, {"third", "3"}};
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        fs::remove_all(Product);
        Calls.clear();
        LogStart = LogText().size();
        WriteZip(Archive(),
                 {{"1/1/0/first", contents.at("first"), 0644, true, true},
                  {"1/1/0/second", contents.at("second")},
                  {"1/1/0/third", contents.at("third")}},
                 wxT("payload of the test"));
        std::string bytes = ReadFile(Archive());
        damage.apply(bytes);
        WriteFile(Archive(), bytes);
        // Damage to the archive itself shows in its directory, before anything is copied.
        EXPECT_EQ(PayloadSize(Plan).has_value(), damage.namedEntry != nullptr);
        EXPECT_FALSE(Copy());
        std::string named = damage.namedEntry ? (Product / damage.namedEntry).string() : Archive();
        EXPECT_EQ(LogMessages(),
                  std::vector<std::string>{wxString::Format(damage.message, named).ToStdString()});
        for (const char* name : {"first", "second", "third"}) {
            bool expected = std::find_if(damage.written.begin(), damage.written.end(),
                                         [&](const char* w) { return std::string(w) == name; }) !=
                            damage.written.end();
            if (expected) {
                EXPECT_EQ(ReadFile(Product / name), contents.at(name)) << name;
            } else if (!damage.namedEntry || name != std::string(damage.namedEntry)) {
                EXPECT_FALSE(fs::exists(Product / name)) << name;
            }
        }
    }
}

// A name that is not a file name (here a Latin-1 byte, which is no UTF-8, in any locale) is
// reported with what can be shown of it, never skipped in silence.
TEST_F(PayloadCopyTest, UndecodableNameIsACreateFailure) {
    WriteZip(Archive(), {{"1/1/0/cafX", "latin"}, {"1/1/0/plain", "p"}, {"1/4/0/guiX", "g"}});
    std::string bytes = ReadFile(Archive());
    for (const char* name : {"cafX", "guiX"}) {
        for (size_t at : Signatures(bytes, name)) bytes[at + 3] = '\xe9';
    }
    WriteFile(Archive(), bytes);
    const std::vector<std::string> expected = {"Couldn't create file " +
                                               (Product / "caf?").string()};
    EXPECT_EQ(Refused(), expected);
    EXPECT_FALSE(Copy());
    EXPECT_EQ(LogMessages(), expected);
    EXPECT_EQ(ReadFile(Product / "plain"), "p");
    EXPECT_EQ(std::distance(fs::directory_iterator(Product), fs::directory_iterator()), 1);
}

// The size comes from the directory alone: damaged data is neither read nor reported.
TEST_F(PayloadCopyTest, PayloadSizeReadsOnlyTheDirectory) {
    Plan.Components = ComponentDriver;
    WriteZip(Archive(), {{"1/1/0/a", Noise(30000, 5)},
                         {"1/3/0/b", std::string(5000, 'b')},
                         {"1/2/0/c", std::string(7000, 'c')},
                         {"1/1/4/d", std::string(9000, 'd')}});
    std::string bytes = ReadFile(Archive());
    bytes[DataOffset(bytes, 0) + 100] ^= 0x55;
    WriteFile(Archive(), bytes);
    wxLogBuffer* errors = new wxLogBuffer;
    wxLog* previous = wxLog::SetActiveTarget(errors);
    EXPECT_EQ(PayloadSize(Plan), 35000);
    wxString logged = errors->GetBuffer();
    delete wxLog::SetActiveTarget(previous);
    EXPECT_TRUE(logged.empty()) << logged;
}
}  // namespace
