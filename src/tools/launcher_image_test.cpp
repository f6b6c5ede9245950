// Launchers assembled the way the kit assembles them, whole and damaged in each way a medium or
// a hand edit can damage them.
#include "tools/launcher_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "testing/elf_bytes.h"
#include "tools/cksum.h"
#include "tools/sha256.h"

namespace {
using namespace elf_bytes;

// The two fillers differ in letter and length, which gives the programs different sizes and
// checksums, and lets a case find the i386 code by its run of 200 b's.
const std::string X86_64Code = Program(2, X86_64, {Load, Note}) + std::string(300, 'a');
const std::string I386Code = Program(1, I386, {Load, Note}) + std::string(200, 'b');
const std::string DynamicCode = Program(2, X86_64, {Interpreter, Load, Dynamic});

struct Appended {
    std::string Architecture, Code;
};

// The row as the kit writes it: fixed widths, so the text's length does not depend on numbers.
std::string Row(const std::string& architecture, size_t offset, const std::string& code) {
    // A row with every field within its width takes 105 characters: 6, three times 10 and 64, four
    // blanks and the newline.
    char row[160];
    snprintf(row, sizeof row, "%-6s %-10zu %-10zu %-10u %s\n", architecture.c_str(), offset,
             code.size(), PosixCksum(code), Sha256Hex(code).c_str());
    return row;
}

std::string Text(const std::string& table) {
    return "#!/bin/sh\n# picks a program\nprograms='\n" + table + "'\n\nexit 120\n";
}

// A whole launcher; rewrite, when given, changes the table text before the offsets are laid.
std::string Launcher(const std::vector<Appended>& programs,
                     const std::function<std::string(std::string)>& rewrite = nullptr) {
    const auto table = [&](size_t first) {
        std::string rows;
        for (const Appended& program : programs) {
            rows += Row(program.Architecture, first, program.Code);
            first += program.Code.size();
        }
        return rewrite ? rewrite(rows) : rows;
    };
    // Two passes: the first lays the table with offsets from 0 just to measure the text, the
    // second starts at that length. If the text has 400 bytes, the first row says 400 and the
    // second 400 plus the first program's size. A rewrite runs in both passes and so must give the
    // same length in both.
    std::string file = Text(table(Text(table(0)).size()));
    for (const Appended& program : programs) file += program.Code;
    return file;
}

const std::string Both = Launcher({{"x86_64", X86_64Code}, {"i386", I386Code}});

// Changes the first occurrence only. The text must contain from: otherwise find gives npos and
// replace throws.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

// The i386 row's field at the given index (0 the architecture) replaced, padded to its width.
std::function<std::string(std::string)> I386Field(int index, const std::string& value) {
    // Captures by value, because the function returned outlives the parameters of this one.
    return [=](std::string rows) {
        // The name is padded to six characters and followed by the separating blank, hence three
        // blanks.
        const size_t row = rows.find("i386   ");
        size_t at = row;
        // Each round goes to the next blank and then past the run of blanks. For index 1 that is
        // from the name to the blank at 4 and on to the offset at 7.
        for (int field = 0; field < index; ++field)
            at = rows.find_first_not_of(' ', rows.find(' ', at));
        // The newline counts as well because the last field, the digest, has no blank after it.
        const size_t end = rows.find_first_of(" \n", at);
        return rows.replace(at, end - at, value);
    };
}

// Gives a number that still parses as a CRC but is not the program's own.
std::string Mended(std::string digits) {
    return std::to_string(std::stoull(digits) + 1);
}

// Faults must match in full and in order: those about places come before those about checksums.
// OnX86_64 and OnI386 are the answers expected of LauncherStartsOn even where there are faults.
struct LauncherCase {
    const char* Name;
    std::string File;
    bool IsLauncher;
    std::vector<std::string> Faults;
    bool OnX86_64, OnI386;
};

// Must stay below the constants it uses, since those of one file are initialized in the order of
// their definition. A cut that leaves a program's headers in place keeps its architecture
// startable. The cut inside the x86_64 program puts the i386 offset past the end, so only x86_64
// remains.
const LauncherCase LauncherCases[] = {
    {"both programs", Both, true, {}, true, true},
    {"x86_64 alone", Launcher({{"x86_64", X86_64Code}}), true, {}, true, false},
    {"i386 first", Launcher({{"i386", I386Code}, {"x86_64", X86_64Code}}), true, {}, true, true},
    {"i386 row holding x86_64 code",
     Launcher({{"x86_64", X86_64Code}, {"i386", X86_64Code}}),
     true,
     {},
     true,
     false},
    {"dynamic program", Launcher({{"x86_64", DynamicCode}}), true, {}, true, false},
    {"cut short",
     Both.substr(0, Both.size() - 10),
     true,
     {"the file ends 10 bytes before its last program does: it is cut short"},
     true,
     true},
    {"cut inside the x86_64 program",
     Both.substr(0, Both.size() - I386Code.size() - 5),
     true,
     {"the file ends " + std::to_string(I386Code.size() + 5) +
      " bytes before its last program does: it is cut short"},
     true,
     false},
    {"bytes appended", Both + "\n", true, {"1 bytes follow the last program"}, true, true},
    {"a byte of the i386 program changed",
     Replaced(Both, std::string(200, 'b'), "c" + std::string(199, 'b')),
     true,
     {"the i386 program does not match its CRC in the table",
      "the i386 program does not match its SHA-256 in the table"},
     true,
     true},
    {"the i386 CRC wrong",
     Launcher({{"x86_64", X86_64Code}, {"i386", I386Code}},
              I386Field(3, Mended(std::to_string(PosixCksum(I386Code))))),
     true,
     {"the i386 program does not match its CRC in the table"},
     true,
     true},
    {"the i386 SHA-256 wrong",
     Launcher({{"x86_64", X86_64Code}, {"i386", I386Code}}, I386Field(4, Sha256Hex(X86_64Code))),
     true,
     {"the i386 program does not match its SHA-256 in the table"},
     true,
     true},
    {"offset one too far",
     Launcher({{"x86_64", X86_64Code}, {"i386", I386Code}},
              [](std::string rows) {
                  // Seven characters lead to the offset column: the name's six and a blank.
                  const size_t at = rows.find("i386   ") + 7;
                  const size_t offset = std::stoul(rows.substr(at, 10)) + 1;
                  // Ten columns and the terminating null. The padding keeps the row as long as it
                  // was, so the text's measured length still holds.
                  char field[11];
                  snprintf(field, sizeof field, "%-10zu", offset);
                  // Read from one byte late, the i386 code no longer begins with its ELF header,
                  // and so starts nowhere. It also comes out one byte short, which is why no
                  // checksum fault is expected beside the two about places.
                  return rows.replace(at, 10, field);
              }),
     true,
     {"the i386 program does not start where the one before it ends",
      "the file ends 1 bytes before its last program does: it is cut short"},
     true,
     false},
    {"unknown architecture",
     Launcher({{"arm64", X86_64Code}}),
     true,
     {"program table names an unknown architecture arm64"},
     false,
     false},
    {"architecture twice",
     Launcher({{"x86_64", X86_64Code}, {"x86_64", X86_64Code}}),
     true,
     {"the program table names x86_64 twice"},
     false,
     false},
    {"row without its CRC",
     Text("x86_64 100 200 " + Sha256Hex("") + "\n"),
     true,
     {"program table row \"x86_64 100 200 " + Sha256Hex("") +
      "\" is not ARCHITECTURE OFFSET SIZE CRC SHA256"},
     false,
     false},
    {"a CRC beyond 32 bits",
     Text("x86_64 100 200 4294967296 " + Sha256Hex("") + "\n"),
     true,
     {"program table row \"x86_64 100 200 4294967296 " + Sha256Hex("") +
      "\" is not ARCHITECTURE OFFSET SIZE CRC SHA256"},
     false,
     false},
    {"empty table", Text(""), true, {"the program table is empty"}, false, false},
    {"a shell script", "#!/bin/sh\necho programs='\n", false, {}, false, false},
    {"a static program", X86_64Code, false, {}, false, false},
};

// The expectations do not stop the loop, so one run shows every failing case, each by its name.
TEST(LauncherImage, ChecksTheTableAgainstTheFile) {
    for (const LauncherCase& c : LauncherCases) {
        const LauncherImage launcher = ReadLauncherImage(c.File);
        EXPECT_EQ(launcher.IsLauncher, c.IsLauncher) << c.Name;
        EXPECT_EQ(launcher.Faults, c.Faults) << c.Name;
        EXPECT_EQ(LauncherStartsOn(launcher, "x86_64"), c.OnX86_64) << c.Name;
        EXPECT_EQ(LauncherStartsOn(launcher, "i386"), c.OnI386) << c.Name;
    }
}

TEST(LauncherImage, ReadsEachProgramsHeaders) {
    const LauncherImage launcher =
        ReadLauncherImage(Launcher({{"x86_64", DynamicCode}, {"i386", I386Code}}));
    // Stops the test here, since the lines below index both programs.
    ASSERT_EQ(launcher.Programs.size(), 2u);
    EXPECT_FALSE(IsStaticProgram(launcher.Programs[0].Image));
    EXPECT_TRUE(IsStaticProgram(launcher.Programs[1].Image));
    // The size of the first program is the distance to the second: they lie back to back.
    EXPECT_EQ(launcher.Programs[1].Offset, launcher.Programs[0].Offset + DynamicCode.size());
    EXPECT_EQ(launcher.Programs[1].Size, I386Code.size());
}
}  // namespace
