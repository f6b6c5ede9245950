// A catalog is handed to the toolkit only when everything the toolkit reads lies inside it.
#include "core/message_catalog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "testing/mo_bytes.h"
#include "testing/scratch.h"

namespace {
// Builds small catalogs in memory, spoils them one field at a time, and compares the verdict of
// IsWholeCatalog with the expected one. Whole catalogs with chosen translations then go through
// KeepsItsFormats, and last the build's own German and English catalogs pass both checks. The
// order matters: KeepsItsFormats reads tables and strings without checking bounds, so the tests
// assert IsWholeCatalog first.
std::string Catalog() {
    return MoBytes({{"Konsolentools installieren?", "Install the console tools?"},
                    {"    Kopiere Datei %s", "    Copying file %s"}});
}

// Words of the catalog's header, and of the first entry of each table (length, then offset).
enum : size_t { Count = 8, Originals = 12, Translations = 16 };

// Reads least significant byte first, so de 12 04 95 gives 0x950412de. The cast to unsigned char
// keeps a byte of 0x80 or more from being sign-extended over the others.
uint32_t WordAt(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Overwrites four bytes in place, low byte first: 28 becomes 1c 00 00 00. The string doesn't grow,
// so at + 3 must lie inside it.
void SetWord(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The table argument is the place in the header that holds the table's offset (12 or 16), not the
// offset itself. Only the table's first entry changes.
void SetTableEntry(std::string& bytes, size_t table, uint32_t length, uint32_t offset) {
    const size_t entry = WordAt(bytes, table);
    SetWord(bytes, entry, length);
    SetWord(bytes, entry + 4, offset);
}

struct Case {
    const char* Name;
    // A function rather than the bytes, so that each catalog is built while its test case runs and
    // not during static initialization.
    std::function<std::string()> Bytes;
    bool Whole;
};

const Case Cases[] = {
    {"as msgfmt writes it", [] { return Catalog(); }, true},
    {"written big-endian",
     [] {
         return MoBytes({{"a", "b"}}, true);
     },
     true},
    {"the header entry alone", [] { return MoBytes({}); }, true},
    {"empty", [] { return std::string(); }, false},
    {"shorter than its header", [] { return Catalog().substr(0, 20); }, false},
    {"cut to half its length",
     [] {
         std::string b = Catalog();
         return b.substr(0, b.size() / 2);
     },
     false},
    {"its last zero cut off",
     [] {
         std::string b = Catalog();
         // The last string's end now equals the file's size, which the check's end >= size must
         // refuse.
         return b.substr(0, b.size() - 1);
     },
     false},
    {"another magic number",
     [] {
         std::string b = Catalog();
         SetWord(b, 0, 0x12345678);
         return b;
     },
     false},
    {"no entry at all",
     [] {
         std::string b = Catalog();
         // With no entry, both table loops would pass without reading anything, so the count needs
         // its own check.
         SetWord(b, Count, 0);
         return b;
     },
     false},
    {"a count beyond the tables",
     [] {
         std::string b = Catalog();
         // 0x10000000 entries of 8 bytes make 0x80000000 bytes, far past the end.
         SetWord(b, Count, 0x10000000);
         return b;
     },
     false},
    {"the originals' table beyond the end",
     [] {
         std::string b = Catalog();
         SetWord(b, Originals, static_cast<uint32_t>(b.size()));
         return b;
     },
     false},
    {"the translations' table beyond the end",
     [] {
         std::string b = Catalog();
         // Eight bytes hold one entry, but the catalog has at least its two messages, so the table
         // runs over the end.
         SetWord(b, Translations, static_cast<uint32_t>(b.size() - 8));
         return b;
     },
     false},
    {"a translation's offset beyond the end",
     [] {
         std::string b = Catalog();
         SetTableEntry(b, Translations, 5, 0x7fffffff);
         return b;
     },
     false},
    {"an original's length past the end",
     [] {
         std::string b = Catalog();
         // The offset 28 is inside the file, but 28 plus the whole size is not: the sum has to be
         // checked, not each word alone.
         SetTableEntry(b, Originals, static_cast<uint32_t>(b.size()), 28);
         return b;
     },
     false},
    {"offset and length wrapping round 32 bits",
     [] {
         std::string b = Catalog();
         // 0x20 + 0xfffffff0 is 0x100000010. Cut to 32 bits it would be 0x10, inside the file;
         // TableInside adds in 64 bits and refuses it.
         SetTableEntry(b, Translations, 0x20, 0xfffffff0);
         return b;
     },
     false},
    {"a string without its zero",
     [] {
         std::string b = Catalog();
         const size_t entry = WordAt(b, Translations);
         // Offset plus length is the place of the terminating zero, the only byte changed here.
         b[WordAt(b, entry + 4) + WordAt(b, entry)] = 'x';
         return b;
     },
     false},
};

TEST(MessageCatalog, OnlyACatalogWhoseTablesAndStringsLieInsideIsWhole) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(IsWholeCatalog(c.Bytes()), c.Whole);
    }
}

// The toolkit parses the header's plural formula as it loads a catalog, by recursion as deep as
// the formula nests.
TEST(MessageCatalog, APluralFormulaLongerThanALanguageNeedsIsNoCatalog) {
    // This comes to 112 bytes from the field's name up to the newline, well under the limit of
    // 256.
    const std::string arabic =
        "Plural-Forms: nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && "
        "n%100<=10 ? 3 : n%100>=11 ? 4 : 5;\n";
    // 33 bytes of text, 300 opening parentheses, the n, 300 closing ones and the semicolon make
    // 635 bytes, over the limit.
    const std::string nested = "Plural-Forms: nplurals=2; plural=" + std::string(300, '(') + "n" +
                               std::string(300, ')') + ";\n";
    EXPECT_TRUE(IsWholeCatalog(MoBytes({{"", std::string(MoHeader) + arabic}})));
    EXPECT_FALSE(IsWholeCatalog(MoBytes({{"", std::string(MoHeader) + nested}})));
}

// The toolkit takes its own printf formats from the package's catalog too: a translation that
// does not keep its identifier's conversions makes the whole catalog unusable.
TEST(MessageCatalog, EveryTranslationMustKeepItsConversions) {
    // The identifiers and translations with plural forms contain a zero, so their lengths are
    // given: "%d Datei", the zero and "%d Dateien" make 8 + 1 + 10 = 19 bytes. Without the length
    // the string would end at the zero and the plural would be lost.
    const struct {
        const char* Name;
        std::map<std::string, std::string> Translations;
        bool Kept;
    } Cases[] = {
        {"this program's texts", {{"    Kopiere Datei %s", "    Copying file %s"}}, true},
        {"the toolkit's suffix", {{" (error %ld: %s)", " (Fehler %ld: %s)"}}, true},
        {"the suffix reordered", {{" (error %ld: %s)", " (Fehler %s: %ld)"}}, false},
        {"one conversion too many", {{"    Kopiere Datei %s", "    Copying %s %s"}}, false},
        {"a conversion in a plain text", {{"Ja", "%n"}}, false},
        {"a percent sign as text", {{"100%% fertig", "100%% done"}}, true},
        {"plural forms, each of either identifier",
         {{std::string("%d Datei\0%d Dateien", 19), std::string("%d file\0%d files", 16)}},
         true},
        {"a plural form of its own",
         {{std::string("%d Datei\0%d Dateien", 19), std::string("%d file\0%s files", 16)}},
         false},
        {"a header with a percent sign", {{"", std::string(MoHeader) + "X-Note: 100% %s\n"}}, true},
        // The toolkit decodes the strings in the header's character set, where '%' may be
        // another byte: the bytes the check reads must be ASCII's there.
        {"written in Latin-1",
         {{"", "Content-Type: text/plain; charset=ISO-8859-1\n"}, {"Ja", "S\xed"}},
         true},
        {"written in EBCDIC",
         {{"", "Content-Type: text/plain; charset=IBM037\n"}, {"Ja", "\xe8\x85\xa2"}},
         false},
        {"another charset= before the toolkit's",
         {{"", "X-Note: charset=UTF-8\nContent-Type: text/plain; charset=IBM037\n"}},
         false},
        {"a set the toolkit does not know",
         {{"", "Content-Type: text/plain; charset=ISO-8859-1x\n"}},
         false},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        const std::string bytes = MoBytes(c.Translations);
        // A row that isn't whole would make the next check read outside the bytes, so the test
        // stops here instead of going on.
        ASSERT_TRUE(IsWholeCatalog(bytes));
        EXPECT_EQ(KeepsItsFormats(bytes), c.Kept);
    }
}

TEST(MessageCatalog, TheBuildsOwnCatalogsKeepTheirFormats) {
    for (const char* language : {"de", "en"}) {
        SCOPED_TRACE(language);
        const std::string bytes =
            ReadFile(std::string(SETUP_CATALOG_DIR) + "/" + language + "/setup.mo");
        // A file that came back empty fails here, being shorter than the 28-byte header.
        ASSERT_TRUE(IsWholeCatalog(bytes));
        EXPECT_TRUE(KeepsItsFormats(bytes));
    }
}
}  // namespace
