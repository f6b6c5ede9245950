// SHA-256 as FIPS 180-4 defines it.
#include "tools/sha256.h"

#include <algorithm>
#include <cstring>

namespace {

// Digests input of any length in blocks of 64 bytes. Add collects bytes in Block and hands each
// full block to Compress, which folds it into State; HexDigest pads through the same Add and then
// prints State. Because padding changes State and the counters, HexDigest must be the last call on
// an object and made once. Sha256Hex does the whole sequence for a string already in memory.
const uint32_t RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

const uint32_t InitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must lie between 1 and 31: at 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
uint32_t RotateRight(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

Sha256::Sha256() {
    memcpy(State, InitialState, sizeof State);
}

void Sha256::Compress(const uint8_t* block) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = BigEndian32(block + 4 * i);
    // Each further word mixes four earlier ones, the nearest two places back, so the array has to
    // be filled in ascending order. Sums wrap modulo 2^32, as the algorithm requires.
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 =
            RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 =
            RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = State[0], b = State[1], c = State[2], d = State[3];
    uint32_t e = State[4], f = State[5], g = State[6], h = State[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 = h + (RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25)) +
                            ((e & f) ^ (~e & g)) + RoundConstants[i] + w[i];
        const uint32_t t2 = (RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22)) +
                            ((a & b) ^ (a & c) ^ (b & c));
        // The shift runs from h down to a so that each variable is copied before it is
        // overwritten; t1 and t2 were taken from the old values.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding to the previous state instead of replacing it chains the blocks, so their order
    // matters.
    State[0] += a;
    State[1] += b;
    State[2] += c;
    State[3] += d;
    State[4] += e;
    State[5] += f;
    State[6] += g;
    State[7] += h;
}

void Sha256::Add(const void* data, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    TotalBytes += size;
    while (size > 0) {
        // With 60 bytes waiting and 10 to add, the first pass takes 4 and compresses, the second
        // stores the other 6. BlockFill is below 64 whenever Add returns, so a pass takes at least
        // one byte.
        const size_t taken = std::min(size, sizeof Block - BlockFill);
        memcpy(Block + BlockFill, bytes, taken);
        BlockFill += taken;
        bytes += taken;
        size -= taken;
        if (BlockFill == sizeof Block) {
            Compress(Block);
            BlockFill = 0;
        }
    }
}

// The padding: a one bit, zeros up to 56 bytes into a block, and the length in bits.
std::string Sha256::HexDigest() {
    // Taken before padding, since Add counts the padding bytes into TotalBytes too.
    const uint64_t bits = TotalBytes * 8;
    const uint8_t one = 0x80, zero = 0;
    // After 55 bytes the marker makes 56 and no zeros follow. After 56 it makes 57, so seven zeros
    // finish that block and 56 more open another.
    Add(&one, 1);
    while (BlockFill != 56) Add(&zero, 1);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = uint8_t(bits >> (56 - 8 * i));
    // These eight bytes fill the block from 56 to 64, which makes Add compress it; only then is
    // State final.
    Add(length, sizeof length);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint32_t word : State)
        for (int shift = 28; shift >= 0; shift -= 4) hex += digits[(word >> shift) & 0xf];
    return hex;
}

std::string Sha256Hex(const std::string& bytes) {
    Sha256 digest;
    digest.Add(bytes.data(), bytes.size());
    return digest.HexDigest();
}
