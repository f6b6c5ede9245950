// Tests of the payload writer: what it writes reads back through the zip reader the installer
// uses, entry names included through the installer's own selection code.
#include "payload/payload_writer.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <map>
#include <memory>
#include <set>

#include "payload/entry_name.h"
#include "testing/scratch.h"

namespace {

// Holds copies of the values, because the zip entry they come from is deleted at the end of each
// loop turn in ReadArchive.
struct ReadBack {
    wxUint32 ExternalAttributes = 0;
    int Method = 0;
    wxDateTime Time;
    std::string Content;
};

// Every entry of the archive in reading order, with its data.
std::vector<std::pair<wxString, ReadBack>> ReadArchive(const wxString& path) {
    // A vector of pairs rather than a map, so that archive order and repeated names stay visible
    // to the tests.
    std::vector<std::pair<wxString, ReadBack>> entries;
    wxFFileInputStream file(path);
    wxZipInputStream zip(file);
    // GetNextEntry hands over ownership of the entry and returns null when there is no further
    // one.
    while (std::unique_ptr<wxZipEntry> entry{zip.GetNextEntry()}) {
        ReadBack item;
        item.ExternalAttributes = entry->GetExternalAttributes();
        item.Method = entry->GetMethod();
        item.Time = entry->GetDateTime();
        char block[4096];
        // Eof here means the end of the current entry, not of the archive. The error test is
        // needed as well: a failed read does not set Eof, and the loop would never end.
        while (!zip.Eof() && zip.GetLastError() == wxSTREAM_NO_ERROR) {
            zip.Read(block, sizeof block);
            // The last block is usually shorter than the buffer, so only the count LastRead gives
            // is appended.
            item.Content.append(block, zip.LastRead());
        }
        EXPECT_NE(zip.GetLastError(), wxSTREAM_READ_ERROR) << entry->GetName();
        entries.emplace_back(entry->GetName(wxPATH_UNIX), item);
    }
    // GetNextEntry also returns null on a damaged archive. Only the end-of-file state shows that
    // the loop stopped because all entries had been read.
    EXPECT_EQ(zip.GetLastError(), wxSTREAM_EOF);
    return entries;
}

// A manifest error fails the calling test without stopping it, and the entries that were read are
// still returned.
std::vector<ManifestEntry> ReadCheckedManifest(const wxString& path) {
    std::vector<ManifestEntry> entries;
    std::vector<ManifestError> errors;
    ReadManifest(path, "", entries, errors);
    for (const ManifestError& error : errors) ADD_FAILURE() << error.Line << ": " << error.Message;
    return entries;
}

// Zip times carry no time zone. Building them from local time keeps the seconds and the 1980 limit
// the same wherever the test runs.
time_t LocalTime(int year, wxDateTime::Month month, int day, int hour, int minute, int second) {
    return wxDateTime(day, month, year, hour, minute, second).GetTicks();
}

std::string BigContent() {
    std::string content;
    // A fixed seed gives the same bytes on every run, and unsigned arithmetic makes the overflow
    // in the generator a defined wrap-around.
    unsigned seed = 12345;
    for (int i = 0; i < 700 * 1024; ++i) {  // several copy blocks, partly incompressible
        seed = seed * 1103515245 + 12345;
        // Bytes 0, 3, 6 and so on are 'a', which gives deflate something to shrink. The others
        // come from bits 16 to 23 of the seed, as the low bits of such a generator repeat quickly.
        content.push_back(i % 3 ? static_cast<char>(seed >> 16) : 'a');
    }
    return content;
}

TEST(PayloadWriter, ArchiveReadsBackWithNamesModesTimesAndContents) {
    ScratchDir scratch;
    const time_t scriptTime = LocalTime(2021, wxDateTime::Jun, 15, 10, 20, 30);
    const time_t sourceTime = LocalTime(1999, wxDateTime::Dec, 31, 23, 59, 58);
    const std::string big = BigContent();
    scratch.Write("tools/telconf", "#!/bin/sh\necho telconf\n", 0755, scriptTime);
    scratch.Write("driver/linux.c", "int telmod;\n", 0640, sourceTime);
    scratch.Write("capi/libcapi20_64.so.2", big, 0600, scriptTime);
    // An empty source makes AddSourceData meet the end of file on its first read, with a count of
    // zero, which must count as success and not as a read error.
    scratch.Write("doc/empty", "", 0444, sourceTime);
    // Only the last part of the source path goes into the entry name: tools/telconf becomes
    // 1/2/0/telconf. A fifth field replaces it, so doc/empty is stored as 3/7/0/readme.txt.
    const wxString manifest = scratch.Write("payload.manifest",
                                            "1 2 0 tools/telconf\n"
                                            "4 1 0 driver/linux.c\n"
                                            "1 7 2 capi/libcapi20_64.so.2\n"
                                            "3 7 0 doc/empty readme.txt\n");
    const wxString output = scratch / "data.zip";
    wxString error;
    ASSERT_TRUE(WritePayload(ReadCheckedManifest(manifest), output, error)) << error;

    const auto entries = ReadArchive(output);
    // The loop below uses the same index for the four expected rows, so a longer archive must not
    // get past this point.
    ASSERT_EQ(entries.size(), 4u);
    struct Expected {
        const char* name;
        int mode;
        time_t time;
        std::string content;
    };
    const Expected expected[] = {
        {"1/2/0/telconf", 0755, scriptTime, "#!/bin/sh\necho telconf\n"},
        {"4/1/0/linux.c", 0640, sourceTime, "int telmod;\n"},
        {"1/7/2/libcapi20_64.so.2", 0600, scriptTime, big},
        {"3/7/0/readme.txt", 0444, sourceTime, ""},
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        const ReadBack& got = entries[i].second;
        EXPECT_EQ(entries[i].first, expected[i].name);
        // The installer takes the mode from the upper half, whatever the maker system says.
        EXPECT_EQ((got.ExternalAttributes >> 16) & 07777, wxUint32(expected[i].mode))
            << expected[i].name;
        EXPECT_TRUE(S_ISREG(got.ExternalAttributes >> 16)) << expected[i].name;
        // Deflated, unless deflating would have made a tiny entry larger.
        EXPECT_TRUE(got.Method == wxZIP_METHOD_DEFLATE ||
                    (got.Method == wxZIP_METHOD_STORE && expected[i].content.size() < 64))
            << expected[i].name << " method " << got.Method;
        // Exact equality works because both source times have even seconds.
        EXPECT_EQ(got.Time.GetTicks(), expected[i].time) << expected[i].name;
        // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both strings on a mismatch, and
        // one of them is 700 KiB long.
        EXPECT_TRUE(got.Content == expected[i].content) << expected[i].name;
    }
}

TEST(PayloadWriter, TimesKeepZipsTwoSecondStepAndRange) {
    ScratchDir scratch;
    const time_t odd = LocalTime(2020, wxDateTime::Mar, 1, 8, 0, 1);
    scratch.Write("odd", "x", 0644, odd);
    // Lies before 1980, the first year a zip time can express, so ArchiveTime replaces it with the
    // earliest one.
    scratch.Write("old", "x", 0644, LocalTime(1975, wxDateTime::May, 5, 5, 5, 6));
    const wxString manifest = scratch.Write("payload.manifest", "1 1 0 odd\n1 1 0 old\n");
    wxString error;
    ASSERT_TRUE(WritePayload(ReadCheckedManifest(manifest), scratch / "data.zip", error));
    const auto entries = ReadArchive(scratch / "data.zip");
    ASSERT_EQ(entries.size(), 2u);
    // Zip stores half the seconds, rounded down: 08:00:01 is kept as 0 and reads back as 08:00:00.
    EXPECT_EQ(entries[0].second.Time.GetTicks(), odd - 1);
    EXPECT_EQ(entries[1].second.Time.GetTicks(), LocalTime(1980, wxDateTime::Jan, 1, 0, 0, 0));
}

TEST(PayloadWriter, SetIdBitsAreNotCarried) {
    ScratchDir scratch;
    scratch.Write("tool", "x", 04755);
    const wxString manifest = scratch.Write("payload.manifest", "1 2 0 tool\n");
    wxString error;
    ASSERT_TRUE(WritePayload(ReadCheckedManifest(manifest), scratch / "data.zip", error));
    const auto entries = ReadArchive(scratch / "data.zip");
    ASSERT_EQ(entries.size(), 1u);
    // The mask 07777 includes the set-id and sticky bits, so a carried 04000 would show up here.
    // With 0777 the check would pass regardless.
    EXPECT_EQ((entries[0].second.ExternalAttributes >> 16) & 07777, 0755u);
}

std::set<wxString> DirectoryNames(const wxString& path) {
    std::set<wxString> names;
    wxDir dir(path);
    wxString name;
    // Hidden files are included so that a temporary file with a leading dot would be noticed too.
    // Subdirectories are left out.
    for (bool more = dir.GetFirst(&name, "", wxDIR_FILES | wxDIR_HIDDEN); more;
         more = dir.GetNext(&name))
        names.insert(name);
    return names;
}

TEST(PayloadWriter, AFailedWriteLeavesTheOldArchiveAndNoTemporaryFile) {
    ScratchDir scratch;
    scratch.Write("linux.c", "int x;\n");
    scratch.Write("gone.h", "int y;\n");
    const wxString manifest = scratch.Write("payload.manifest", "4 1 0 linux.c\n4 1 0 gone.h\n");
    const std::string output = scratch.Write("data.zip", "the old archive");
    // The manifest has to be read while gone.h still exists. That way the failure comes from
    // WritePayload, after linux.c has already gone into the temporary file.
    const std::vector<ManifestEntry> entries = ReadCheckedManifest(manifest);
    ASSERT_EQ(wxRemoveFile(scratch / "gone.h"), true);  // vanishes after the check
    // Taken after gone.h is removed, so any difference at the end comes from WritePayload alone.
    const std::set<wxString> before = DirectoryNames(scratch.Path());

    wxString error;
    EXPECT_FALSE(WritePayload(entries, output, error));
    // The line number is the manifest's own, carried along in the ManifestEntry.
    EXPECT_EQ(error, "line 2: source file " + scratch / "gone.h" + ": No such file or directory");
    EXPECT_EQ(ReadFile(output), "the old archive");
    EXPECT_EQ(DirectoryNames(scratch.Path()), before);
}

TEST(PayloadWriter, AnOutputInAMissingDirectoryFails) {
    ScratchDir scratch;
    scratch.Write("linux.c", "int x;\n");
    const wxString manifest = scratch.Write("payload.manifest", "4 1 0 linux.c\n");
    wxString error;
    // The temporary file goes beside the output, so creating it fails before any source is opened,
    // and the error is the one TargetFile reports.
    EXPECT_FALSE(WritePayload(ReadCheckedManifest(manifest), scratch / "no/data.zip", error));
    EXPECT_EQ(error, "cannot create " + scratch / "no/data.zip" + ": No such file or directory");
    EXPECT_FALSE(wxFileExists(scratch / "no/data.zip"));
}

// The archive as the installer sees it: its entry-name parser and selection rule decide which
// files an installation with given components and platform gets, and where they go.
TEST(PayloadWriter, InstallerSelectsEntriesAsTheManifestSays) {
    ScratchDir scratch;
    for (const char* file : {"linux.c", "base64.o", "base32.o", "telconf", "telpanel",
                             "liesmich.txt", "readme.txt", "libcapi20_64.so.2"})
        scratch.Write(file, file);
    // Two different sources are stored as telmodbase.o, and telpanel appears twice. Only the
    // platform digit keeps the entry names in each pair apart.
    const wxString manifest = scratch.Write("payload.manifest",
                                            "4 1 0 linux.c\n"
                                            "4 1 2 base64.o telmodbase.o\n"
                                            "4 1 1 base32.o telmodbase.o\n"
                                            "1 2 0 telconf\n"
                                            "1 4 8 telpanel\n"
                                            "1 4 4 telpanel\n"
                                            "2 7 0 liesmich.txt\n"
                                            "3 6 0 readme.txt\n"
                                            "1 3 a libcapi20_64.so.2\n");
    wxString error;
    ASSERT_TRUE(WritePayload(ReadCheckedManifest(manifest), scratch / "data.zip", error));

    std::map<wxString, PayloadEntryName> parsed;
    for (const auto& [name, unused] : ReadArchive(scratch / "data.zip")) {
        PayloadEntryName entry;
        EXPECT_TRUE(ParseEntryName(name, entry)) << name;
        parsed[name] = entry;
    }
    // The map would merge equal names, so nine also shows that each manifest line got a name of
    // its own.
    ASSERT_EQ(parsed.size(), 9u);
    EXPECT_EQ(parsed["4/1/1/telmodbase.o"].Directory, 4);
    EXPECT_EQ(parsed["4/1/1/telmodbase.o"].Components, 1);
    EXPECT_EQ(parsed["4/1/1/telmodbase.o"].Platform, 1);
    EXPECT_EQ(parsed["4/1/1/telmodbase.o"].FileName, "telmodbase.o");
    EXPECT_EQ(parsed["1/3/a/libcapi20_64.so.2"].Platform, 0xa);

    struct Case {
        int components;
        int platform;
        std::set<wxString> selected;
    };
    // Platform bits must all be present, not just overlap: 1/3/a/libcapi20_64.so.2 needs 8 and 2,
    // so 0xa selects it and 0x6 does not. Component bits need only one match, so readme.txt with 6
    // comes with component 2 or 4 but not with 1. With no component at all, even the entries for
    // any platform stay out.
    const Case cases[] = {
        {7,
         0xa,
         {"4/1/0/linux.c", "4/1/2/telmodbase.o", "1/2/0/telconf", "1/4/8/telpanel",
          "2/7/0/liesmich.txt", "3/6/0/readme.txt", "1/3/a/libcapi20_64.so.2"}},
        {7,
         0x6,
         {"4/1/0/linux.c", "4/1/2/telmodbase.o", "1/2/0/telconf", "1/4/4/telpanel",
          "2/7/0/liesmich.txt", "3/6/0/readme.txt"}},
        {1, 0x1, {"4/1/0/linux.c", "4/1/1/telmodbase.o", "2/7/0/liesmich.txt"}},
        {2, 0x9, {"1/2/0/telconf", "2/7/0/liesmich.txt", "3/6/0/readme.txt"}},
        {4, 0x8, {"1/4/8/telpanel", "2/7/0/liesmich.txt", "3/6/0/readme.txt"}},
        {0, 0xa, {}},
    };
    for (const Case& c : cases) {
        std::set<wxString> selected;
        for (const auto& [name, entry] : parsed)
            if (IsSelected(entry, c.components, c.platform, 5)) selected.insert(name);
        // Comparing whole sets catches an entry selected by mistake as well as one left out.
        EXPECT_EQ(selected, c.selected)
            << "components " << c.components << ", platform " << c.platform;
    }
}

}  // namespace
