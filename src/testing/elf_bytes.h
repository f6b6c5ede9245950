// ELF file heads written byte by byte: a class, a machine and a program header table of the
// segment types a test declares.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace elf_bytes {
const uint32_t Load = 1, Dynamic = 2, Interpreter = 3, Note = 4, Tls = 7;
const unsigned short I386 = 3, X86_64 = 62;

inline void PutLittle(std::string& bytes, size_t at, uint64_t value, size_t size) {
    if (bytes.size() < at + size) bytes.resize(at + size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// An ELF file head of the class (1: 32-bit, 2: 64-bit) and machine whose program header table
// holds the given types, at tableAt or right after the ELF header.
inline std::string Program(unsigned char elfClass, unsigned short machine,
                           const std::vector<uint32_t>& segments, size_t tableAt = 0) {
    const bool wide = elfClass == 2;
    const size_t headerSize = wide ? 64 : 52;
    const size_t entrySize = wide ? 56 : 32;
    if (tableAt == 0) tableAt = headerSize;
    std::string bytes = std::string(
                            "\x7f"
                            "ELF") +
                        char(elfClass) + '\x01' + '\x01';
    PutLittle(bytes, 16, 2, 2);  // an executable
    PutLittle(bytes, 18, machine, 2);
    PutLittle(bytes, wide ? 32 : 28, tableAt, wide ? 8 : 4);
    PutLittle(bytes, wide ? 54 : 42, entrySize, 2);
    PutLittle(bytes, wide ? 56 : 44, segments.size(), 2);
    bytes.resize(headerSize, '\0');
    for (size_t index = 0; index < segments.size(); ++index) {
        PutLittle(bytes, tableAt + index * entrySize, segments[index], 4);
    }
    bytes.resize(std::max(bytes.size(), tableAt + segments.size() * entrySize), '\0');
    return bytes;
}
}  // namespace elf_bytes
