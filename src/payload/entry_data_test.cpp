// The numbers an archive declares, each checked against the archive before its data is read:
// entries whose sizes or offsets cannot be true end as damaged, at once and with nothing handed
// out; honest entries written by the same hand read whole.
#include <gtest/gtest.h>
#include <wx/log.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "payload/payload_archive.h"
#include "payload/payload_listing.h"
#include "testing/scratch.h"
#include "testing/zip_bytes.h"

namespace {

// As a signed 64-bit file offset this is the lowest negative number, and Max64 is -1, so both
// reach the checks in NumbersFit as values below zero.
const uint64_t Two63 = uint64_t{1} << 63;
const uint64_t Max64 = ~uint64_t{0};
const std::string Text = "the data of the entry, long enough to be worth deflating, the data";

// Negative window bits give a bare deflate stream without zlib header or trailer, the form a zip
// entry holds. The output buffer has deflateBound bytes, so one call with Z_FINISH can end the
// stream.
std::string RawDeflate(const std::string& data) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // Cut to the bytes really written: the caller takes this string's size as the compressed size,
    // and leftover zeros would be counted in it. total_out must be read before deflateEnd.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Checksum and Size describe the plain data, Compressed the stream. Method 8 is deflate in the zip
// format.
RawZipEntry DeflatedEntry(const std::string& name, const std::string& data) {
    RawZipEntry entry;
    entry.Name = name;
    entry.Data = RawDeflate(data);
    entry.Method = 8;
    entry.Crc = RawZipCrc(data);
    entry.Size = data.size();
    entry.Compressed = entry.Data.size();
    return entry;
}

using Change = void (*)(RawZipEntry&);

struct NumbersCase {
    const char* Name;
    bool Deflated;
    // Applied to an otherwise honest entry, so what the row changes is the sole reason for a
    // refusal. Deflated picks the honest form, and with it the branch of NumbersFit that is
    // reached.
    Change Damage;
};

// The rows aim at different checks in NumbersFit. Equal stored sizes of 2^63 pass the comparison
// of the two sizes, so the sign check has to catch them. For the deflate limit, a 60-byte stream
// would claim 60 * 1032 + 1 = 61921 bytes: that needs 61 bytes of input, one more than there are.
const NumbersCase DamagedNumbers[] = {
    {"stored, both sizes 2^63, no data", false,
     [](RawZipEntry& e) { e.Zip64 = true, e.Size = e.Compressed = Two63, e.Data.clear(); }},
    {"stored, both sizes 2^64-1, no data", false,
     [](RawZipEntry& e) { e.Zip64 = true, e.Size = e.Compressed = Max64, e.Data.clear(); }},
    {"stored, data missing beyond the end", false,
     [](RawZipEntry& e) { e.Size = e.Compressed = 1 << 20; }},
    {"stored, sizes that differ", false, [](RawZipEntry& e) { e.Size += 1; }},
    {"deflated, compressed size 2^63", true,
     [](RawZipEntry& e) { e.Zip64 = true, e.Compressed = Two63; }},
    {"deflated, compressed size 2^64-1", true,
     [](RawZipEntry& e) { e.Zip64 = true, e.Compressed = Max64; }},
    {"deflated, compressed size beyond the end", true,
     [](RawZipEntry& e) { e.Compressed = 1 << 20; }},
    {"deflated, size 2^63", true, [](RawZipEntry& e) { e.Zip64 = true, e.Size = Two63; }},
    {"deflated, size 2^64-1", true, [](RawZipEntry& e) { e.Zip64 = true, e.Size = Max64; }},
    {"deflated, more out than deflate can make", true,
     [](RawZipEntry& e) { e.Size = e.Compressed * 1032 + 1; }},
    {"offset 2^63", true, [](RawZipEntry& e) { e.Zip64 = true, e.Offset = Two63; }},
    {"offset 2^64-1", false, [](RawZipEntry& e) { e.Zip64 = true, e.Offset = Max64; }},
    {"offset beyond the end", false, [](RawZipEntry& e) { e.Offset = 1 << 20; }},
};

class EntryNumbersTest : public testing::TestWithParam<NumbersCase> {
  protected:
    // The file name is fixed, so a test has one archive at a time; Scratch must outlive any use of
    // the path.
    std::string WriteArchive(const std::vector<RawZipEntry>& entries) {
        const std::string path = Scratch.Path() + "/data.zip";
        WriteFile(path, RawZip(entries));
        return path;
    }

    RawZipEntry Honest(const std::string& name) const {
        return GetParam().Deflated ? DeflatedEntry(name, Text) : StoredEntry(name, Text);
    }

    ScratchDir Scratch;
    // wx logging stays off for as long as this object lives, so it is a member and covers the
    // whole test body.
    wxLogNull Quiet;
};

// The honest entry comes first and the damaged one last: the walk must get past the first, and
// handedOut, set back for each entry, ends up holding the damaged entry's count.
TEST_P(EntryNumbersTest, EndsDamagedWithNothingHandedOut) {
    RawZipEntry damaged = Honest("1/1/0/damaged");
    GetParam().Damage(damaged);
    PayloadArchive payload(WriteArchive({Honest("1/1/0/before"), damaged}));
    ASSERT_TRUE(payload.IsOpen());
    std::vector<std::string> names;
    std::vector<EntryDataOutcome> outcomes;
    size_t handedOut = 0;
    while (std::unique_ptr<wxZipEntry> entry = payload.NextEntry()) {
        names.push_back(entry->GetInternalName().ToStdString());
        handedOut = 0;
        outcomes.push_back(payload.ReadData(*entry, [&](const char*, size_t size) {
            handedOut += size;
            return true;
        }));
        // The rows spoil numbers and leave method and flags alone, so here NumbersFit and a whole
        // read must agree for both entries.
        EXPECT_EQ(payload.NumbersFit(*entry), outcomes.back() == EntryDataOutcome::Whole);
    }
    ASSERT_EQ(names, (std::vector<std::string>{"1/1/0/before", "1/1/0/damaged"}));
    EXPECT_EQ(outcomes,
              (std::vector<EntryDataOutcome>{EntryDataOutcome::Whole, EntryDataOutcome::Damaged}));
    // EntryData::Read tests the numbers before it first calls the sink, so a refused entry gives
    // no partial output.
    EXPECT_EQ(handedOut, 0u);
}

// The control for the rows: Damage is not applied. If this fails too, look at the helpers that
// build the archive before the number checks.
TEST_P(EntryNumbersTest, HonestEntryOfTheSameKindReadsWhole) {
    PayloadArchive payload(WriteArchive({Honest("1/1/0/honest")}));
    std::unique_ptr<wxZipEntry> entry = payload.NextEntry();
    ASSERT_TRUE(entry);
    std::string data;
    EXPECT_EQ(payload.ReadData(*entry,
                               [&](const char* bytes, size_t size) {
                                   data.append(bytes, size);
                                   return true;
                               }),
              EntryDataOutcome::Whole);
    EXPECT_EQ(data, Text);
    EXPECT_TRUE(payload.NumbersFit(*entry));
}

// One bad entry is enough to refuse the listing, even after an honest one, and the message must
// name the bad entry.
TEST_P(EntryNumbersTest, ListingRefusesTheArchiveNamingTheEntry) {
    RawZipEntry damaged = Honest("1/1/0/damaged");
    GetParam().Damage(damaged);
    const std::string path = WriteArchive({Honest("1/1/0/before"), damaged});
    std::vector<ListedEntry> entries;
    wxString error;
    EXPECT_FALSE(ReadPayloadListing(path, entries, error));
    EXPECT_EQ(error,
              path + ": entry 1/1/0/damaged declares a size or offset the archive cannot hold");
}

INSTANTIATE_TEST_SUITE_P(Rows, EntryNumbersTest, testing::ValuesIn(DamagedNumbers),
                         [](const testing::TestParamInfo<NumbersCase>& info) {
                             std::string name;
                             // googletest takes letters, digits and underscores in these names:
                             // "deflated, size 2^63" becomes deflated__size_2_63. Row names that
                             // differ in punctuation alone would collide.
                             for (const char* c = info.param.Name; *c; ++c)
                                 name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Counts the end records declare, against the records that can precede them.
struct CountCase {
    const char* Name;
    uint64_t Declared;
    bool Opens;
};

// The archive has two entries, at least 2 * 32 bytes of local headers with data and 2 * 47 of
// directory records: 158 bytes before the end record. 158 / 46 is 3, so a count of 3 passes the
// end record check and is left to the walk, while 1000 would need 46000 bytes.
const CountCase Counts[] = {
    {"as many as there are", 2, true},
    {"one more, which the walk finds missing", 3, true},
    {"more than records fit before the end", 1000, false},
    {"2^63", Two63, false},
    {"2^64-1", Max64, false},
};

class DeclaredCountTest : public testing::TestWithParam<CountCase> {
  protected:
    ScratchDir Scratch;
    wxLogNull Quiet;
};

TEST_P(DeclaredCountTest, OpensOnlyWhenTheCountFitsAndTheWalkStaysBounded) {
    const std::string path = Scratch.Path() + "/data.zip";
    WriteFile(path, RawZip({StoredEntry("a", "1"), StoredEntry("b", "2")}, GetParam().Declared));
    PayloadArchive payload(path);
    ASSERT_EQ(payload.IsOpen(), GetParam().Opens);
    int walked = 0;
    while (payload.NextEntry()) ++walked;
    EXPECT_EQ(walked, GetParam().Opens ? 2 : 0);
    // An archive that did not open has no walk to break off, so the row declaring 3 is the one
    // expected to report it.
    EXPECT_EQ(payload.WalkBrokeOff(), GetParam().Opens && GetParam().Declared != 2);
    EXPECT_GE(payload.DeclaredEntries(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, DeclaredCountTest, testing::ValuesIn(Counts));

// The data starts after the local header's own name and extra field, whatever their length and
// the central directory's: entries small and large, stored and deflated, behind extra fields from
// none to longer than the data, each next to others, read whole.
TEST(EntryData, DataStartsAfterTheLocalHeadersOwnFields) {
    ScratchDir scratch;
    wxLogNull quiet;
    std::string big;
    // Ends just over one input block, so a stored copy takes two reads. The digits have no short
    // repeat, so a read from the wrong place shows up as different data.
    for (size_t i = 0; big.size() < (1u << 20) + 300; ++i) big += std::to_string(i * 7919 % 10007);
    // The third size nearly fills the input block: 30 + 1024 + 1047476 = 1048530 of 1048576 bytes,
    // so header and data are still asked for in one read. The fourth exceeds it, and DataStart
    // reads the header alone.
    const std::vector<std::string> contents = {"x", Text, big.substr(0, (1u << 20) - 1100), big};
    // Around the 1024 bytes of HeaderSlack: with names of 8 or 9 bytes, 1000 still fits and 1024
    // does not, so Input must read again for the data. 65535 is the most a 16-bit length can say.
    const size_t extras[] = {0, 4, 1000, 1024, 5000, 65535};
    std::vector<RawZipEntry> entries;
    std::vector<std::string> expected;
    for (const std::string& content : contents) {
        for (const RawZipEntry& kind : {StoredEntry("", content), DeflatedEntry("", content)}) {
            for (size_t extra : extras) {
                RawZipEntry entry = kind;
                entry.Name = "1/1/0/e" + std::to_string(entries.size());
                // No content holds a capital P, so stored data taken from too early in the file
                // cannot match.
                entry.LocalExtra = std::string(extra, 'P');
                entries.push_back(entry);
                expected.push_back(content);
            }
        }
    }
    const std::string path = scratch.Path() + "/data.zip";
    WriteFile(path, RawZip(entries));
    PayloadArchive payload(path);
    ASSERT_TRUE(payload.IsOpen());
    size_t index = 0;
    while (std::unique_ptr<wxZipEntry> entry = payload.NextEntry()) {
        std::string data;
        const EntryDataOutcome outcome =
            payload.ReadData(*entry, [&](const char* bytes, size_t size) {
                data.append(bytes, size);
                return true;
            });
        EXPECT_EQ(outcome, EntryDataOutcome::Whole) << entry->GetInternalName();
        // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both strings on failure, some
        // over a megabyte long.
        EXPECT_TRUE(data == expected[index]) << entry->GetInternalName();
        ++index;
    }
    // Without this, a walk that stopped early would pass on the entries it did reach.
    EXPECT_EQ(index, entries.size());
}

}  // namespace
