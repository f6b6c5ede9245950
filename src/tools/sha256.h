// SHA-256 digests of files and byte strings, for a package's SHA256SUMS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
  public:
    Sha256();
    void Add(const void* data, size_t size);
    // The digest as 64 lower-case hexadecimal digits; the object is used up.
    std::string HexDigest();

  private:
    void Compress(const uint8_t* block);

    uint32_t State[8];
    uint8_t Block[64];
    size_t BlockFill = 0;
    uint64_t TotalBytes = 0;
};

std::string Sha256Hex(const std::string& bytes);
