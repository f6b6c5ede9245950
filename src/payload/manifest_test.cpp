// Tests of mkpayload's manifest: line syntax, the checks on each field, source files, whole files.
#include "payload/manifest.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/filename.h>

#include <climits>
#include <string>

#include "testing/scratch.h"

namespace {

// Checks the manifest code from the single line up to the whole file. The line tests feed tables
// of text to ParseManifestLine and need no files. The source tests call ResolveSource on files in
// a scratch directory, once from a child process without root's rights, and the file tests write
// small manifests there and read them with ReadManifest. Expected messages are spelled out, so a
// change of wording in the manifest code has to be made here too.
struct GoodLine {
    const char* text;
    const char* entryName;
    const char* source;
};

// The entry name shows what was parsed: "0x1 0X2 0x8" comes out as 1/2/8 and "01 002 0009" as
// 1/2/9. Where a line has no fifth field, the name is the last part of the source, as "linux.c"
// from "driver/linux.c".
TEST(ManifestLine, AcceptsEntriesAndWritesNumbersInCanonicalHex) {
    const GoodLine cases[] = {
        {"4 1 0 driver/linux.c", "4/1/0/linux.c", "driver/linux.c"},
        {"4 1 1 driver/telmodbase32.o telmodbase.o", "4/1/1/telmodbase.o", "driver/telmodbase32.o"},
        {"\t1  7\t0   libcapi20.so.2  ", "1/7/0/libcapi20.so.2", "libcapi20.so.2"},
        {"1 6 A tools/telpanel", "1/6/a/telpanel", "tools/telpanel"},
        {"0x1 0X2 0x8 telconf", "1/2/8/telconf", "telconf"},
        {"01 002 0009 telconf", "1/2/9/telconf", "telconf"},
        {"0 1 0 here.txt", "0/1/0/here.txt", "here.txt"},
        {"2 7 0 doc/liesmich.txt # German read-me", "2/7/0/liesmich.txt", "doc/liesmich.txt"},
        {"3 7 0 /abs/path/readme.txt", "3/7/0/readme.txt", "/abs/path/readme.txt"},
        {"1 2 0 telconf telconf\r", "1/2/0/telconf", "telconf"},
    };
    for (const GoodLine& c : cases) {
        ManifestEntry entry;
        wxString error;
        // ASSERT leaves the test at the first refused line, because the entry would not be filled
        // well enough for the comparisons below.
        ASSERT_EQ(ParseManifestLine(c.text, entry, error), ManifestLineKind::Entry)
            << c.text << ": " << error;
        EXPECT_EQ(entry.EntryName(), c.entryName) << c.text;
        EXPECT_EQ(entry.Source, c.source) << c.text;
    }
}

TEST(ManifestLine, BlankAndCommentLinesAddNothing) {
    // The lone "\r" is blank because the field splitter counts it as a separator, like the space
    // and the tab.
    for (const char* text : {"", "   ", "\t", "# a comment", "   # indented comment", "\r"}) {
        ManifestEntry entry;
        wxString error;
        EXPECT_EQ(ParseManifestLine(text, entry, error), ManifestLineKind::Blank) << text;
    }
}

// The message is the beginning of the expected error, so a case may stop before the part that
// lists the known numbers.
struct BadLine {
    const char* text;
    const char* message;
};

// Apart from the field counts, each line has one fault, so the order of the checks does not
// matter. The overlong numbers guard against wrapping: 100000000000000004 cut down to 64 bits
// would be 4, a known directory.
TEST(ManifestLine, RefusesBadLinesWithAMessageThatNamesTheFault) {
    const BadLine cases[] = {
        {"4 1 0", "expected DIR COMPONENTS PLATFORM SOURCE [NAME], found 3 fields"},
        {"4", "expected DIR COMPONENTS PLATFORM SOURCE [NAME], found 1 field"},
        {"4 1 0 a b c", "expected DIR COMPONENTS PLATFORM SOURCE [NAME], found 6 fields"},
        {"5 1 0 linux.c",
         "unknown directory number '5' (0 working directory, 1 product "
         "directory, 2 de, 3 en, 4 build)"},
        {"x 1 0 linux.c", "unknown directory number 'x'"},
        // The installer would read this entry name's number as 1.
        {"1zz 1 0 linux.c", "unknown directory number '1zz'"},
        {"-1 1 0 linux.c", "unknown directory number '-1'"},
        {"4 g 0 linux.c", "component bits 'g' are not hexadecimal"},
        {"4 1x 0 linux.c", "component bits '1x' are not hexadecimal"},
        {"4 0x 0 linux.c", "component bits '0x' are not hexadecimal"},
        {"4 123456789 0 linux.c", "component bits '123456789' name an unknown component"},
        {"4 1 fffffffffffffffff8 linux.c", "platform bits 'fffffffffffffffff8' name an unknown"},
        {"100000000000000004 1 0 linux.c", "unknown directory number '100000000000000004'"},
        {"4 0 0 linux.c", "component bits '0' select no component"},
        {"4 8 0 linux.c",
         "component bits '8' name an unknown component (1 driver, 2 console "
         "tools, 4 GUI tools)"},
        {"4 1 z linux.c", "platform bits 'z' are not hexadecimal"},
        {"4 1 10 linux.c",
         "platform bits '10' name an unknown property (1 i386, 2 x86_64, "
         "4 GTK 1.2, 8 GTK 2)"},
        {"4 1 3 linux.c", "platform bits '3' need both i386 and x86_64"},
        {"4 1 c linux.c", "platform bits 'c' need both GTK 1.2 and GTK 2"},
        {"4 1 0 linux.c sub/linux.c", "name 'sub/linux.c' contains '/'"},
        {"4 1 0 linux.c ..", "name '..' is not a file name"},
        {"4 1 0 linux.c .", "name '.' is not a file name"},
        {"4 1 0 driver/", "the entry has no file name"},
        {"1 2 0 tools/grüß", "name 'grüß' has characters other than printable ASCII"},
    };
    for (const BadLine& c : cases) {
        ManifestEntry entry;
        wxString error;
        // The conversion is explicit because one case holds "ü" and "ß" as UTF-8; a plain
        // conversion from char would depend on the locale.
        EXPECT_EQ(ParseManifestLine(wxString::FromUTF8(c.text), entry, error),
                  ManifestLineKind::Bad)
            << c.text;
        EXPECT_TRUE(error.StartsWith(wxString::FromUTF8(c.message)))
            << c.text << "\n  got:      " << error << "\n  expected: " << c.message;
    }
}

// The installer cannot create a longer name, whatever the payload's reader accepts.
TEST(ManifestLine, NamesAreRefusedBeyondTheSystemsLimit) {
    // The last length that fits and the first that does not. The message expected below spells
    // these out as 255 and 256, so it relies on a NAME_MAX of 255.
    for (const size_t length : {size_t{NAME_MAX}, size_t{NAME_MAX + 1}}) {
        const std::string name(length, 'y');
        ManifestEntry entry;
        wxString error;
        // The long name stands in the fifth field, with a short source before it, so the limit is
        // tested on NAME alone.
        const ManifestLineKind kind = ParseManifestLine("2 1 0 src/f " + name, entry, error);
        if (length <= NAME_MAX) {
            EXPECT_EQ(kind, ManifestLineKind::Entry) << error;
            EXPECT_EQ(entry.EntryName(), "2/1/0/" + name);
        } else {
            EXPECT_EQ(kind, ManifestLineKind::Bad);
            EXPECT_EQ(error, "name '" + name + "' has 256 bytes; a file name has at most 255");
        }
    }
}

TEST(ManifestSource, ResolvesAgainstTheRootAndChecksTheFile) {
    ScratchDir scratch;
    scratch.Write("tools/telconf", "#!/bin/sh\n", 0755);
    wxFileName::Mkdir(scratch / "adir", 0755, 0);

    // One entry serves all the calls: ResolveSource reads only Source and writes SourcePath anew
    // each time.
    ManifestEntry entry;
    wxString error;
    entry.Source = "tools/telconf";
    EXPECT_TRUE(ResolveSource(scratch.Path(), entry, error)) << error;
    EXPECT_EQ(entry.SourcePath, scratch / "tools/telconf");

    entry.Source = scratch / "tools/telconf";  // absolute: the root does not apply
    EXPECT_TRUE(ResolveSource("/nonexistent", entry, error)) << error;
    EXPECT_EQ(entry.SourcePath, scratch / "tools/telconf");

    entry.Source = "tools/missing";
    EXPECT_FALSE(ResolveSource(scratch.Path(), entry, error));
    EXPECT_EQ(error, "source file " + scratch / "tools/missing" + ": No such file or directory");

    // The directory exists, so stat succeeds and the refusal comes from the file type, with no
    // system reason in the message.
    entry.Source = "adir";
    EXPECT_FALSE(ResolveSource(scratch.Path(), entry, error));
    EXPECT_EQ(error, "source " + scratch / "adir" + " is not a regular file");
}

// What ResolveSource answers for a source, asked in a child process that has given up root
// (root reads every file); the answer comes back as "1" or "0" followed by the error.
std::string ResolveAsUnprivileged(const std::string& root, const std::string& source) {
    // After fork the child works on its own copy of the memory, so its answer has to come back
    // through a pipe.
    int channel[2];
    if (pipe(channel) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const uid_t nobody = 65534;
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. The closing setuid(0) has to fail, which shows that root cannot be taken back.
        // Without root at the start there is nothing to give up and the whole step is skipped.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 ||
                               setuid(nobody) != 0 || setuid(0) == 0)) {
            // _exit ends the child without running the exit handlers or flushing the buffers it
            // has inherited from the test program.
            _exit(1);
        }
        ManifestEntry entry;
        entry.Source = source;
        wxString error;
        const bool resolved = ResolveSource(root, entry, error);
        const std::string answer = (resolved ? "1" : "0") + std::string(error.utf8_str());
        // A short or failed write turns into exit status 1, so the parent does not take a
        // truncated answer for a real one.
        _exit(write(channel[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size())
                  ? 0
                  : 1);
    }
    // The parent has to close its own writing end before it reads; while that stays open, read
    // would wait for more data instead of reporting the end.
    close(channel[1]);
    std::string answer;
    char buffer[512];
    // read returns 0 once the child has exited and its end is closed; an error gives a negative
    // length and ends the loop as well.
    for (ssize_t length; (length = read(channel[0], buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, length);
    }
    close(channel[0]);
    int status = 0;
    // A failed fork is tested first, because waitpid(-1) would wait for any child at all. In that
    // case the pipe has no writer left and the loop above has ended with nothing.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return "child failed";
    }
    return answer;
}

TEST(ManifestSource, RefusesAnUnreadableFile) {
    ScratchDir scratch;
    ASSERT_EQ(chmod(scratch.Path().c_str(), 0755), 0);  // the unprivileged child must reach it
    scratch.Write("secret", "x", 0000);
    EXPECT_EQ(ResolveAsUnprivileged(scratch.Path(), "secret"),
              "0source file " + scratch / "secret" + ": Permission denied");
    // The readable file in the same directory shows that the first refusal came from the mode 0000
    // and not from a directory the child could not enter.
    scratch.Write("public", "x", 0644);
    EXPECT_EQ(ResolveAsUnprivileged(scratch.Path(), "public"), "1");
}

TEST(ManifestFile, ReadsEntriesInOrderWithTheirLineNumbers) {
    ScratchDir scratch;
    scratch.Write("pkg/driver/linux.c", "int x;\n");
    scratch.Write("pkg/tools/telconf", "#!/bin/sh\n", 0755);
    const wxString manifest = scratch.Write("pkg/payload.manifest",
                                            "# sample\n"
                                            "\n"
                                            "4 1 0 driver/linux.c\n"
                                            "   # tools\n"
                                            "1 2 0 tools/telconf telconf\n");
    std::vector<ManifestEntry> entries;
    std::vector<ManifestError> errors;
    ReadManifest(manifest, "", entries, errors);  // sources beside the manifest
    // The message after << is evaluated only when the assertion fails, and then errors has a first
    // element.
    ASSERT_TRUE(errors.empty()) << errors[0].Message;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Line, 3);
    EXPECT_EQ(entries[0].EntryName(), "4/1/0/linux.c");
    EXPECT_EQ(entries[0].SourcePath, scratch / "pkg/driver/linux.c");
    EXPECT_EQ(entries[1].Line, 5);
    EXPECT_EQ(entries[1].SourcePath, scratch / "pkg/tools/telconf");
}

TEST(ManifestFile, TakesSourcesFromTheRootWhenOneIsGiven) {
    ScratchDir scratch;
    scratch.Write("stage/driver/linux.c", "int x;\n");
    const wxString manifest = scratch.Write("sample/payload.manifest", "4 1 0 driver/linux.c\n");
    std::vector<ManifestEntry> entries;
    std::vector<ManifestError> errors;
    ReadManifest(manifest, scratch / "stage", entries, errors);
    ASSERT_TRUE(errors.empty()) << errors[0].Message;
    EXPECT_EQ(entries.at(0).SourcePath, scratch / "stage/driver/linux.c");

    // Both vectors are used again without clearing, since ReadManifest empties them itself. Now
    // the source is looked for in "sample", where it does not exist.
    ReadManifest(manifest, "", entries, errors);  // not beside the manifest
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Line, 1);
    EXPECT_TRUE(errors[0].Message.EndsWith(": No such file or directory"));
}

TEST(ManifestFile, ReportsEveryBadLineIncludingMissingSourcesAndDuplicates) {
    ScratchDir scratch;
    scratch.Write("linux.c", "int x;\n");
    scratch.Write("base64.o", "o");
    scratch.Write("base32.o", "o");
    const wxString manifest = scratch.Write("payload.manifest",
                                            "4 1 0 linux.c\n"                // 1 good
                                            "7 1 0 linux.c\n"                // 2 directory
                                            "4 1 0 missing.c\n"              // 3 no source
                                            "4 1 2 base64.o telmodbase.o\n"  // 4 good
                                            "4 1 1 base32.o telmodbase.o\n"  // 5 good: other bits
                                            "4 1 2 base32.o telmodbase.o\n"  // 6 same entry as 4
                                            "4 1 0 linux.c a/b\n");          // 7 name
    std::vector<ManifestEntry> entries;
    std::vector<ManifestError> errors;
    ReadManifest(manifest, "", entries, errors);
    // ASSERT is needed here, as the lines below index up to errors[3].
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0].Line, 2);
    EXPECT_TRUE(errors[0].Message.StartsWith("unknown directory number '7'"));
    EXPECT_EQ(errors[1].Line, 3);
    EXPECT_EQ(errors[1].Message,
              "source file " + scratch / "missing.c" + ": No such file or directory");
    EXPECT_EQ(errors[2].Line, 6);
    EXPECT_EQ(errors[2].Message, "entry 4/1/2/telmodbase.o is already made by line 4");
    EXPECT_EQ(errors[3].Line, 7);
    EXPECT_TRUE(errors[3].Message.StartsWith("name 'a/b' contains '/'"));
}

TEST(ManifestFile, AMissingManifestIsOneErrorWithoutALine) {
    ScratchDir scratch;
    std::vector<ManifestEntry> entries;
    std::vector<ManifestError> errors;
    ReadManifest(scratch / "none.manifest", "", entries, errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Line, 0);
    EXPECT_EQ(errors[0].Message, "No such file or directory");
    EXPECT_TRUE(entries.empty());
}

TEST(ManifestFile, RefusesAnEmptyManifestAndTheWorkingDirectoryUnlessAllowed) {
    ScratchDir scratch;
    scratch.Write("here.txt", "x");
    std::vector<ManifestEntry> entries;
    std::vector<ManifestError> errors;
    // The comment and the empty line give neither an entry nor an error, which is the one state
    // that brings up the message for an empty manifest.
    ReadManifest(scratch.Write("empty.manifest", "# nothing\n\n"), "", entries, errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Line, 0);
    EXPECT_EQ(errors[0].Message, "no entries; an empty payload installs nothing");

    const wxString manifest = scratch.Write("cwd.manifest", "0 1 0 here.txt\n");
    ReadManifest(manifest, "", entries, errors);
    // The source exists, so the one error is due to the directory number; the same manifest passes
    // below once the last argument is true.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Line, 1);
    EXPECT_TRUE(errors[0].Message.StartsWith("directory 0 is the installer's working directory"));
    ReadManifest(manifest, "", entries, errors, true);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].EntryName(), "0/1/0/here.txt");
}

}  // namespace
