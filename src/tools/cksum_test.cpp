// The CRC against what cksum printed for the same bytes: every byte value, and lengths whose
// bytes include zeros, which the length's encoding must not drop from the middle.
#include "tools/cksum.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string EveryByteValue(int times) {
    std::string bytes;
    for (int round = 0; round < times; ++round)
        for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    return bytes;
}

TEST(PosixCksum, MatchesCksum) {
    const struct {
        const char* name;
        std::string input;
        uint32_t crc;  // from cksum
    } cases[] = {
        {"nothing", "", 4294967295u},
        {"one byte", "a", 1220704766u},
        {"abc", "abc", 1219131554u},
        {"check string", "123456789", 930766865u},
        {"256 zero bytes", std::string(256, '\0'), 4215202376u},
        {"every byte value three times", EveryByteValue(3), 794916923u},
        {"65536 bytes 0xff", std::string(65536, '\xff'), 3867075695u},
        {"a million a", std::string(1000000, 'a'), 3401932319u},
    };
    for (const auto& c : cases) EXPECT_EQ(PosixCksum(c.input), c.crc) << c.name;
}
}  // namespace
