// CRC-32 with the generator 0x04C11DB7, most significant bit first, over the bytes and then their
// length (least significant byte first, as few bytes as it needs), complemented: what POSIX
// specifies for cksum, unlike the reflected CRC-32 of zip and gzip.
#include "tools/cksum.h"

#include <array>

namespace {
constexpr uint32_t Generator = 0x04C11DB7;

constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ Generator : crc << 1;
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<uint32_t, 256> Table = MakeTable();

uint32_t Add(uint32_t crc, uint8_t byte) {
    return (crc << 8) ^ Table[(crc >> 24) ^ byte];
}
}  // namespace

uint32_t PosixCksum(const std::string& bytes) {
    uint32_t crc = 0;
    for (const char byte : bytes) crc = Add(crc, static_cast<uint8_t>(byte));
    for (uint64_t length = bytes.size(); length != 0; length >>= 8)
        crc = Add(crc, static_cast<uint8_t>(length & 0xff));
    return ~crc;
}
