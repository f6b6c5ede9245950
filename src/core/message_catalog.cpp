// The check of a compiled message catalog's layout.
#include "core/message_catalog.h"

#include <cstdint>
#include <cstring>

namespace {
const uint32_t CatalogMagic = 0x950412de;
// Magic number, revision, string count, the two tables' offsets, the hash table's size and
// offset: seven 32-bit words.
const size_t HeaderSize = 7 * 4;
// A table entry: the string's length, then its offset.
const uint64_t EntrySize = 2 * 4;

uint32_t Word(const std::string& bytes, uint64_t at, bool swapped) {
    uint32_t value;
    memcpy(&value, bytes.data() + at, sizeof value);
    return swapped ? __builtin_bswap32(value) : value;
}

// The table and every string it points at lie inside the file, each string followed by its zero.
bool TableInside(const std::string& bytes, uint32_t table, uint32_t count, bool swapped) {
    const uint64_t size = bytes.size();
    if (table + count * EntrySize > size) return false;
    for (uint64_t entry = table; entry < table + count * EntrySize; entry += EntrySize) {
        const uint64_t end =
            uint64_t{Word(bytes, entry, swapped)} + Word(bytes, entry + 4, swapped);
        if (end >= size || bytes[end] != '\0') return false;
    }
    return true;
}
}  // namespace

bool IsWholeCatalog(const std::string& bytes) {
    if (bytes.size() < HeaderSize) return false;
    const uint32_t magic = Word(bytes, 0, false);
    const bool swapped = magic == __builtin_bswap32(CatalogMagic);
    if (magic != CatalogMagic && !swapped) return false;
    const uint32_t count = Word(bytes, 8, swapped);
    return count > 0 && TableInside(bytes, Word(bytes, 12, swapped), count, swapped) &&
           TableInside(bytes, Word(bytes, 16, swapped), count, swapped);
}
