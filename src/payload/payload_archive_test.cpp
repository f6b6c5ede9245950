// Tests of the payload walk: the read-ahead window against the zip reader's own unbuffered reads.
#include "payload/payload_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/wfstream.h>

#include <string>
#include <vector>

#include "testing/scratch.h"
#include "testing/zip_bytes.h"

namespace {

struct Seen {
    std::vector<std::string> Names;
    std::vector<wxFileOffset> Offsets;
    std::vector<uint32_t> Crcs;
    bool BrokeOff = false;
};

Seen WalkWithWindow(const wxString& path) {
    PayloadArchive archive(path);
    Seen seen;
    EXPECT_TRUE(archive.IsOpen());
    while (std::unique_ptr<wxZipEntry> entry = archive.NextEntry()) {
        seen.Names.push_back(entry->GetInternalName().ToStdString());
        seen.Offsets.push_back(entry->GetOffset());
        seen.Crcs.push_back(entry->GetCrc());
    }
    seen.BrokeOff = archive.WalkBrokeOff();
    return seen;
}

Seen WalkPlainly(const wxString& path) {
    wxFileInputStream file(path);
    wxZipInputStream zip(file);
    Seen seen;
    while (std::unique_ptr<wxZipEntry> entry{zip.GetNextEntry()}) {
        seen.Names.push_back(entry->GetInternalName().ToStdString());
        seen.Offsets.push_back(entry->GetOffset());
        seen.Crcs.push_back(entry->GetCrc());
    }
    return seen;
}

// Names of several lengths, so that records end at every place in the window, in a directory far
// larger than the window; and one whose entries' data holds what looks like directory records.
TEST(PayloadArchive, WalkThroughTheWindowSeesWhatThePlainReaderSees) {
    ScratchDir scratch;
    std::vector<RawZipEntry> many;
    for (int i = 0; i < 3000; ++i) {
        many.push_back(StoredEntry("1/2/0/" + std::string(1 + i % 97, 'n') + std::to_string(i),
                                   std::string(static_cast<size_t>(i % 5), 'd')));
    }
    std::vector<RawZipEntry> lookalike = {StoredEntry("1/2/0/a", "PK\x01\x02 not a record"),
                                          StoredEntry("1/2/0/b", std::string(70000, 'x'))};
    for (const auto& entries : {many, lookalike}) {
        const wxString path = scratch.Write("data.zip", RawZip(entries));
        const Seen window = WalkWithWindow(path);
        const Seen plain = WalkPlainly(path);
        ASSERT_EQ(window.Names.size(), entries.size());
        EXPECT_EQ(window.Names, plain.Names);
        EXPECT_EQ(window.Offsets, plain.Offsets);
        EXPECT_EQ(window.Crcs, plain.Crcs);
        EXPECT_FALSE(window.BrokeOff);
        EXPECT_EQ(window.Names.back(), entries.back().Name);
    }
}

// A directory that declares more entries than it holds, or is cut short by a count that runs past
// the end of the file, ends the walk as broken off.
TEST(PayloadArchive, ADirectoryThatDoesNotHoldItsCountBreaksOff) {
    ScratchDir scratch;
    std::vector<RawZipEntry> entries;
    for (int i = 0; i < 800; ++i)
        entries.push_back(StoredEntry("1/2/0/f" + std::to_string(i), "x"));
    const wxString path = scratch.Write("data.zip", RawZip(entries, 801));
    const Seen seen = WalkWithWindow(path);
    EXPECT_TRUE(seen.BrokeOff);
    EXPECT_LE(seen.Names.size(), entries.size());
}

// The reader makes every entry made on Unix whose name does not end in "/" a regular file; the
// walk gives each entry the type its own record holds, wherever the directory lies: across the
// window's edges, behind a zip64 end record, or in an archive with bytes in front of it.
TEST(PayloadArchive, EntriesKeepTheTypeTheirRecordsHold) {
    ScratchDir scratch;
    const uint32_t types[] = {S_IFREG, S_IFLNK, 0, S_IFDIR, S_IFIFO};
    std::vector<RawZipEntry> many;
    for (int i = 0; i < 3000; ++i) {
        many.push_back(StoredEntry("1/2/0/" + std::string(1 + i % 97, 'n') + std::to_string(i),
                                   std::to_string(i)));
        many.back().Mode = types[i % 5] | 0755;
    }
    std::vector<RawZipEntry> zip64 = {many[0], many[1], many[2]};
    for (RawZipEntry& entry : zip64) entry.Zip64 = true;
    const struct {
        const char* what;
        std::string bytes;
        size_t entries;
    } archives[] = {
        {"a large directory", RawZip(many), many.size()},
        {"zip64 records", RawZip(zip64), zip64.size()},
        {"a stub in front", "#!/bin/sh\nexit 0\n" + RawZip({many.begin(), many.begin() + 5}), 5},
    };
    for (const auto& archive : archives) {
        SCOPED_TRACE(archive.what);
        PayloadArchive payload(scratch.Write("data.zip", archive.bytes));
        size_t walked = 0;
        while (std::unique_ptr<wxZipEntry> entry = payload.NextEntry()) {
            EXPECT_EQ(UnixType(*entry), static_cast<int>(many[walked].Mode & S_IFMT)) << walked;
            EXPECT_EQ(UnixMode(*entry) & 07777, 0755);
            ++walked;
        }
        EXPECT_EQ(walked, archive.entries);
        EXPECT_FALSE(payload.WalkBrokeOff());
    }
}

}  // namespace
