// Zip archives written byte by byte, with whatever numbers a test declares: sizes, offsets and
// counts that no zip writer would put there, in the 32-bit fields or in zip64 extra fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct RawZipEntry {
    std::string Name;
    std::string Data;     // the bytes after the local header, as they are
    uint16_t Method = 0;  // 0 stored, 8 deflated
    uint32_t Crc = 0;
    uint64_t Size = 0;               // declared uncompressed size
    uint64_t Compressed = 0;         // declared compressed size
    std::optional<uint64_t> Offset;  // declared local header offset; where it was written if unset
    bool Zip64 = false;              // sizes and offset only in the zip64 extra field
    std::string LocalExtra;          // the local header's extra field; the central one differs
    uint32_t Mode = 0100644;         // the Unix mode, type bits included
};

namespace raw_zip {
inline void Put16(std::string& out, uint64_t value) {
    for (int i = 0; i < 2; ++i) out += static_cast<char>(value >> (8 * i) & 0xff);
}
inline void Put32(std::string& out, uint64_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i) & 0xff);
}
inline void Put64(std::string& out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>(value >> (8 * i) & 0xff);
}
const uint64_t InZip64 = 0xffffffff;
}  // namespace raw_zip

// The CRC-32 of zip, bit by bit: slow, but independent of the inflaters under test.
inline uint32_t RawZipCrc(const std::string& data) {
    uint32_t crc = 0xffffffff;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A stored entry with honest numbers.
inline RawZipEntry StoredEntry(const std::string& name, const std::string& data) {
    RawZipEntry entry;
    entry.Name = name;
    entry.Data = data;
    entry.Crc = RawZipCrc(data);
    entry.Size = entry.Compressed = data.size();
    return entry;
}

// The archive: local headers with data, the central directory, and the end record, preceded by
// the zip64 end record and its locator when any entry is zip64 or count is given. count, when
// given, is the number of entries the end records declare.
inline std::string RawZip(const std::vector<RawZipEntry>& entries,
                          std::optional<uint64_t> count = std::nullopt) {
    using namespace raw_zip;
    std::string out, central;
    bool anyZip64 = count.has_value();
    for (const RawZipEntry& entry : entries) {
        uint64_t offset = entry.Offset.value_or(out.size());
        std::string extra;
        if (entry.Zip64) {
            Put16(extra, 1);
            Put16(extra, 24);
            Put64(extra, entry.Size);
            Put64(extra, entry.Compressed);
            Put64(extra, offset);
            anyZip64 = true;
        }
        auto header = [&](std::string& to, bool isCentral) {
            Put32(to, isCentral ? 0x02014b50 : 0x04034b50);
            if (isCentral) Put16(to, 3 << 8 | 45);
            Put16(to, 45);
            Put16(to, 0);
            Put16(to, entry.Method);
            Put32(to, 0x3e6f5000);  // 2011-03-15 10:00
            Put32(to, entry.Crc);
            Put32(to, entry.Zip64 ? InZip64 : entry.Compressed);
            Put32(to, entry.Zip64 ? InZip64 : entry.Size);
            Put16(to, entry.Name.size());
            Put16(to, isCentral ? extra.size() : entry.LocalExtra.size());
            if (isCentral) {
                Put16(to, 0);
                Put16(to, 0);
                Put16(to, 0);
                Put32(to, uint64_t{entry.Mode} << 16);
                Put32(to, entry.Zip64 ? InZip64 : offset);
            }
            to += entry.Name;
            to += isCentral ? extra : entry.LocalExtra;
        };
        header(out, false);
        out += entry.Data;
        header(central, true);
    }
    const uint64_t centralOffset = out.size();
    out += central;
    const uint64_t declared = count.value_or(entries.size());
    if (anyZip64) {
        const uint64_t recordOffset = out.size();
        Put32(out, 0x06064b50);
        Put64(out, 44);
        Put16(out, 3 << 8 | 45);
        Put16(out, 45);
        Put32(out, 0);
        Put32(out, 0);
        Put64(out, declared);
        Put64(out, declared);
        Put64(out, central.size());
        Put64(out, centralOffset);
        Put32(out, 0x07064b50);
        Put32(out, 0);
        Put64(out, recordOffset);
        Put32(out, 1);
    }
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, anyZip64 ? 0xffff : declared);
    Put16(out, anyZip64 ? 0xffff : declared);
    Put32(out, anyZip64 ? InZip64 : central.size());
    Put32(out, anyZip64 ? InZip64 : centralOffset);
    Put16(out, 0);
    return out;
}
