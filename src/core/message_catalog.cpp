// The checks of a compiled message catalog: its layout, and the formats its translations keep.
#include "core/message_catalog.h"

#include <algorithm>
#include <cctype>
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
// As the toolkit looks for it: the first such text in the header.
const char CharsetField[] = "Content-Type: text/plain; charset=";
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

// The header's text, where the toolkit reads it: the first entry's translation, when that entry's
// identifier is empty; otherwise there is none.
std::string HeaderOf(const std::string& bytes, const Layout& layout) {
    if (!EntryString(bytes, layout.Originals, 0, layout.Swapped).empty()) return std::string();
    return EntryString(bytes, layout.Translations, 0, layout.Swapped);
}

bool IsIso8859(const std::string& charset) {
    const std::string prefix = "iso-8859-";
    const std::string part = charset.substr(std::min(prefix.size(), charset.size()));
    return charset.compare(0, prefix.size(), prefix) == 0 && !part.empty() && part.size() <= 2 &&
           part.find_first_not_of("0123456789") == std::string::npos;
}

// The toolkit decodes every string in the character set the header names. The conversions are
// looked for in the bytes, which is right only where '%' and the letters are ASCII's bytes: in
// UTF-8 and ASCII (what msgfmt writes) and the ISO 8859 sets, or where no set is named.
bool AsciiCompatibleCharset(const std::string& header) {
    const size_t at = header.find(CharsetField);
    if (at == std::string::npos) return true;
    const size_t start = at + sizeof CharsetField - 1;
    const size_t end = header.find_first_of("\r\n", start);
    std::string charset = header.substr(start, end == std::string::npos ? end : end - start);
    while (!charset.empty() && (charset.back() == ' ' || charset.back() == '\t')) {
        charset.pop_back();
    }
    for (char& c : charset) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return charset.empty() || charset == "charset" || charset == "utf-8" || charset == "utf8" ||
           charset == "us-ascii" || charset == "ascii" || charset == "ansi_x3.4-1968" ||
           IsIso8859(charset);
}

// The toolkit parses the header's plural formula as it loads the catalog, by recursion as deep
// as the formula nests: a formula longer than any language needs is no formula.
bool PluralFormsBounded(const std::string& header) {
    const size_t start = header.find(PluralFormsField);
    if (start == std::string::npos) return true;
    const size_t end = header.find('\n', start);
    return (end == std::string::npos ? header.size() : end) - start <= PluralFormsLimit;
}
}  // namespace

bool IsWholeCatalog(const std::string& bytes) {
    if (bytes.size() < HeaderSize) return false;
    const uint32_t magic = Word(bytes, 0, false);
    if (magic != CatalogMagic && magic != __builtin_bswap32(CatalogMagic)) return false;
    const Layout layout = LayoutOf(bytes);
    return layout.Count > 0 && TableInside(bytes, layout.Originals, layout.Count, layout.Swapped) &&
           TableInside(bytes, layout.Translations, layout.Count, layout.Swapped) &&
           PluralFormsBounded(HeaderOf(bytes, layout));
}

bool KeepsItsFormats(const std::string& bytes) {
    const Layout layout = LayoutOf(bytes);
    if (!AsciiCompatibleCharset(HeaderOf(bytes, layout))) return false;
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
