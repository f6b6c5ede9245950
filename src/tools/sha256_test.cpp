// SHA-256 against the published test vectors and the system's sha256sum.
#include "tools/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Checks the digest from two sides: whole strings through Sha256Hex against known answers, and the
// same bytes split over several Add calls. The first test covers empty input, single and multiple
// blocks, and a million bytes. The second aims at the buffering between calls, which one call per
// digest would leave largely untried.
TEST(Sha256, MatchesThePublishedVectors) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
         "lmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // Reports the length in place of the input, as one input is a million characters long.
    for (const auto& c : cases) EXPECT_EQ(Sha256Hex(c.input), c.digest) << c.input.size();
}

// Lengths around the padding boundary (55, 56, 63, 64 bytes), added in uneven pieces.
TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    const struct {
        size_t length;
        const char* digest;  // of that many bytes 'a', from sha256sum
    } cases[] = {
        {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {63, "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const auto& c : cases) {
        const std::string whole(c.length, 'a');
        // Against a 64-byte block, 60 leaves four bytes free: a length of 64 arrives as 60 and 4,
        // filling the block exactly, while 55 arrives in one call. Pieces of 7 end in a shorter
        // remainder.
        for (size_t piece : {1, 7, 60}) {
            Sha256 digest;
            for (size_t at = 0; at < whole.size(); at += piece)
                digest.Add(whole.data() + at, std::min(piece, whole.size() - at));
            EXPECT_EQ(digest.HexDigest(), c.digest) << c.length << " in pieces of " << piece;
        }
    }
}

}  // namespace
