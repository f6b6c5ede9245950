// Compiled message catalogs (GNU MO files) built in memory, in either byte order, for the tests
// of the catalog check and of the translations that serve as formats.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// The header entry every catalog msgfmt writes begins with: the empty identifier.
inline const char MoHeader[] = "Content-Type: text/plain; charset=UTF-8\n";

// A catalog of the translations (identifier to text), the header entry included; the tables
// follow the seven-word header, the strings the tables, each with its terminating zero.
inline std::string MoBytes(const std::map<std::string, std::string>& translations,
                           bool bigEndian = false) {
    std::map<std::string, std::string> entries = translations;
    entries.emplace("", MoHeader);
    std::string bytes;
    auto word = [&bytes, bigEndian](uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian ? 24 - 8 * i : 8 * i;
            bytes += static_cast<char>((value >> shift) & 0xff);
        }
    };
    const uint32_t count = static_cast<uint32_t>(entries.size());
    const uint32_t originals = 28, translated = originals + 8 * count;
    uint32_t strings = translated + 8 * count;
    for (uint32_t value : {0x950412deu, 0u, count, originals, translated, 0u, strings}) word(value);
    std::string texts;
    for (bool original : {true, false}) {
        for (const auto& [identifier, text] : entries) {
            const std::string& s = original ? identifier : text;
            word(static_cast<uint32_t>(s.size()));
            word(strings + static_cast<uint32_t>(texts.size()));
            texts += s;
            texts += '\0';
        }
    }
    return bytes + texts;
}
