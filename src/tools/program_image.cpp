// The ELF header and program header table, read little-endian as both target machines store
// them.
#include "tools/program_image.h"

#include <cstdint>

namespace {
// Checks the identification bytes and header length, then walks the program header table once, so
// that the three predicates below can answer from the stored result without seeing the bytes
// again. ReadProgramImage returns early on input it rejects, leaving IsElf false, and each
// predicate tests IsElf first. Offsets into the header depend on the file's class, which is
// therefore settled before the table is located.
constexpr uint32_t ProgramInterpreter = 3;  // PT_INTERP
constexpr uint32_t DynamicSection = 2;      // PT_DYNAMIC
constexpr unsigned char Class32 = 1, Class64 = 2;
constexpr unsigned short MachineI386 = 3, MachineX86_64 = 62;

// Goes from the last byte down, so the byte at the lowest address ends up least significant: 3E 00
// gives 62. The caller must ensure that at + size lies within bytes.
uint64_t Little(const std::string& bytes, size_t at, size_t size) {
    uint64_t value = 0;
    for (size_t i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}
}  // namespace

ProgramImage ReadProgramImage(const std::string& head) {
    ProgramImage image;
    // A 32-bit ELF header takes 52 bytes; the 64 bytes of the wide one can be required only once
    // the class is known.
    if (head.size() < 52 ||
        head.compare(0, 4,
                     "\x7f"
                     "ELF") != 0 ||
        head[5] != 1)
        return image;
    image.ElfClass = static_cast<unsigned char>(head[4]);
    const bool wide = image.ElfClass == Class64;
    if (!wide && image.ElfClass != Class32) return image;
    if (wide && head.size() < 64) return image;
    image.IsElf = true;
    image.Machine = static_cast<unsigned short>(Little(head, 18, 2));
    // e_phoff, e_phentsize and e_phnum sit at different places in the two classes.
    const uint64_t tableAt = wide ? Little(head, 32, 8) : Little(head, 28, 4);
    const uint64_t entrySize = Little(head, wide ? 54 : 42, 2);
    const uint64_t entries = Little(head, wide ? 56 : 44, 2);
    // The type is the first four bytes of an entry in both classes, so smaller entries cannot hold
    // one. IsElf and Machine stay set.
    if (entrySize < 4) return image;
    for (uint64_t index = 0; index < entries; ++index) {
        const uint64_t at = tableAt + index * entrySize;
        if (at + 4 > head.size()) break;
        const uint64_t type = Little(head, static_cast<size_t>(at), 4);
        image.HasInterpreter |= type == ProgramInterpreter;
        image.HasDynamicSection |= type == DynamicSection;
    }
    return image;
}

bool IsStaticProgram(const ProgramImage& image) {
    return image.IsElf && !image.HasInterpreter && !image.HasDynamicSection;
}

bool StartsOnI386(const ProgramImage& image) {
    return image.IsElf && image.ElfClass == Class32 && image.Machine == MachineI386;
}

bool StartsOnX86_64(const ProgramImage& image) {
    return image.IsElf && image.ElfClass == Class64 && image.Machine == MachineX86_64;
}
