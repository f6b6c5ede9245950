// A catalog is handed to the toolkit only when everything the toolkit reads lies inside it.
#include "core/message_catalog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "testing/mo_bytes.h"

namespace {
std::string Catalog() {
    return MoBytes({{"Konsolentools installieren?", "Install the console tools?"},
                    {"    Kopiere Datei %s", "    Copying file %s"}});
}

// Words of the catalog's header, and of the first entry of each table (length, then offset).
enum : size_t { Count = 8, Originals = 12, Translations = 16 };

uint32_t WordAt(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void SetWord(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

void SetTableEntry(std::string& bytes, size_t table, uint32_t length, uint32_t offset) {
    const size_t entry = WordAt(bytes, table);
    SetWord(bytes, entry, length);
    SetWord(bytes, entry + 4, offset);
}

struct Case {
    const char* Name;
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
         SetWord(b, Count, 0);
         return b;
     },
     false},
    {"a count beyond the tables",
     [] {
         std::string b = Catalog();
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
         SetTableEntry(b, Originals, static_cast<uint32_t>(b.size()), 28);
         return b;
     },
     false},
    {"offset and length wrapping round 32 bits",
     [] {
         std::string b = Catalog();
         SetTableEntry(b, Translations, 0x20, 0xfffffff0);
         return b;
     },
     false},
    {"a string without its zero",
     [] {
         std::string b = Catalog();
         const size_t entry = WordAt(b, Translations);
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
}  // namespace
