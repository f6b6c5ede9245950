// ELF headers of both classes with program header tables that do or do not name the loader.
#include "tools/program_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "testing/elf_bytes.h"

namespace {
using namespace elf_bytes;

// Builds small ELF heads in memory and compares the three predicates with a table of expected
// answers, then repeats the reading on programs found on the machine. Each case goes through
// ReadProgramImage once, and its name is printed with a failed expectation. The second test
// depends on its surroundings: it needs /proc and an x86_64 build, and its last check runs only
// where busybox can be read.
struct ImageCase {
    const char* Name;
    std::string Head;
    bool Static, OnI386, OnX86_64;
};

// Being static and being startable are independent answers: x32 and machine 183 have neither
// loader entry, so they count as static though both start checks refuse them. The 128 bytes of 'x'
// are long enough and fail on the magic, while the 40-byte head fails on length alone.
const ImageCase ImageCases[] = {
    {"static i386", Program(1, 3, {Load, Load, Note, Tls}), true, true, false},
    {"static x86_64", Program(2, 62, {Load, Load, Note, Tls}), true, false, true},
    {"dynamic x86_64", Program(2, 62, {6, Interpreter, Load, Dynamic}), false, false, true},
    {"dynamic i386", Program(1, 3, {6, Interpreter, Load, Dynamic}), false, true, false},
    {"static with a dynamic section", Program(2, 62, {Load, Dynamic}), false, false, true},
    {"loader named last in a table further on", Program(1, 3, {Load, Note, Interpreter}, 4096),
     false, true, false},
    {"x32 (64-bit code in a 32-bit file)", Program(1, 62, {Load}), true, false, false},
    {"another machine", Program(2, 183, {Load}), true, false, false},
    {"not ELF", std::string(128, 'x'), false, false, false},
    {"cut short", Program(2, 62, {Load}).substr(0, 40), false, false, false},
};

TEST(ProgramImage, TellsWhereTheProgramStarts) {
    for (const ImageCase& c : ImageCases) {
        const ProgramImage image = ReadProgramImage(c.Head);
        EXPECT_EQ(IsStaticProgram(image), c.Static) << c.Name;
        EXPECT_EQ(StartsOnI386(image), c.OnI386) << c.Name;
        EXPECT_EQ(StartsOnX86_64(image), c.OnX86_64) << c.Name;
    }
}

// This machine's own programs: the test binary is dynamic, a static busybox (when installed) not.
TEST(ProgramImage, ReadsRealPrograms) {
    const auto head = [](const char* path) {
        FILE* file = fopen(path, "rb");
        std::string bytes(65536, '\0');
        // The string is sized first to give fread room, then cut to the count read; a file that
        // cannot be opened yields an empty string.
        bytes.resize(file ? fread(&bytes[0], 1, bytes.size(), file) : 0);
        if (file) fclose(file);
        return bytes;
    };
    const ProgramImage self = ReadProgramImage(head("/proc/self/exe"));
    EXPECT_TRUE(self.IsElf);
    EXPECT_FALSE(IsStaticProgram(self));
    EXPECT_TRUE(StartsOnX86_64(self));
    const std::string busybox = head("/bin/busybox");
    // GTEST_SKIP returns from the test, so the checks on the test binary have already run by then.
    if (busybox.empty()) GTEST_SKIP() << "no busybox";
    EXPECT_TRUE(IsStaticProgram(ReadProgramImage(busybox)));
}
}  // namespace
