// The checks of a compiled message catalog: its layout, and the formats its translations keep.
#include "core/message_catalog.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/message_format.h"

namespace {
const uint32_t CatalogMagic = 0x950412de;
// Magic number, revision, string count, the two tables' offsets, the hash table's size and
// offset: seven 32-bit words.
const size_t HeaderSize = 7 * 4;
// A table entry: the string's length, then its offset.
const uint64_t EntrySize = 2 * 4;
const char PluralFormsField[] = "Plural-Forms:";
// The longest formula a language needs is about half this.
const size_t PluralFormsLimit = 256;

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

// The string an entry of a table points at, without its zero.
std::string EntryString(const std::string& bytes, uint32_t table, uint32_t index, bool swapped) {
    const uint64_t entry = table + index * EntrySize;
    return bytes.substr(Word(bytes, entry + 4, swapped), Word(bytes, entry, swapped));
}

// The parts of a string that holds several at once (an identifier and its plural, the forms of
// a translation), split at their zeros.
std::vector<std::string> Parts(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
        parts.push_back(text.substr(start, end - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

std::vector<wxString> Conversions(const std::string& text) {
    return FormatConversions(wxString::From8BitData(text.data(), text.size()));
}

struct Layout {
    bool Swapped;
    uint32_t Count, Originals, Translations;
};

Layout LayoutOf(const std::string& bytes) {
    const bool swapped = Word(bytes, 0, false) == __builtin_bswap32(CatalogMagic);
    return {swapped, Word(bytes, 8, swapped), Word(bytes, 12, swapped), Word(bytes, 16, swapped)};
}

// The toolkit parses the header's plural formula as it loads the catalog, by recursion as deep
// as the formula nests: a formula longer than any language needs is no formula.
bool PluralFormsBounded(const std::string& bytes, const Layout& layout) {
    for (uint32_t index = 0; index < layout.Count; ++index) {
        if (!EntryString(bytes, layout.Originals, index, layout.Swapped).empty()) continue;
        const std::string header = EntryString(bytes, layout.Translations, index, layout.Swapped);
        const size_t start = header.find(PluralFormsField);
        if (start == std::string::npos) continue;
        const size_t end = header.find('\n', start);
        const size_t length = (end == std::string::npos ? header.size() : end) - start;
        if (length > PluralFormsLimit) return false;
    }
    return true;
}
}  // namespace

bool IsWholeCatalog(const std::string& bytes) {
    if (bytes.size() < HeaderSize) return false;
    const uint32_t magic = Word(bytes, 0, false);
    if (magic != CatalogMagic && magic != __builtin_bswap32(CatalogMagic)) return false;
    const Layout layout = LayoutOf(bytes);
    return layout.Count > 0 && TableInside(bytes, layout.Originals, layout.Count, layout.Swapped) &&
           TableInside(bytes, layout.Translations, layout.Count, layout.Swapped) &&
           PluralFormsBounded(bytes, layout);
}

bool KeepsItsFormats(const std::string& bytes) {
    const Layout layout = LayoutOf(bytes);
    for (uint32_t index = 0; index < layout.Count; ++index) {
        const std::vector<std::string> originals =
            Parts(EntryString(bytes, layout.Originals, index, layout.Swapped));
        if (originals.front().empty()) continue;  // the header, never a format
        for (const std::string& form :
             Parts(EntryString(bytes, layout.Translations, index, layout.Swapped))) {
            const std::vector<wxString> found = Conversions(form);
            bool kept = false;
            for (const std::string& original : originals) {
                kept = kept || found == Conversions(original);
            }
            if (!kept) return false;
        }
    }
    return true;
}
