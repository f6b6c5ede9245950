// The launcher's program table: the lines between "programs='" and "'" near the top of the
// shell text, each "ARCHITECTURE OFFSET SIZE CRC SHA256"; the programs follow the text back to
// back up to the end of the file.
#include "tools/launcher_image.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "tools/cksum.h"
#include "tools/sha256.h"

namespace {
const std::string Interpreter = "#!/bin/sh\n";
// The leading newline ties the match to the start of a line: the text in "echo programs='" is no
// table.
const std::string TableStart = "\nprograms='\n";
const std::string TableEnd = "\n'\n";
const char* const Architectures[] = {"x86_64", "i386"};
constexpr size_t ProgramHeadSize = 64 * 1024;  // room for the ELF header and program headers

bool IsKnownArchitecture(const std::string& name) {
    return std::find(std::begin(Architectures), std::end(Architectures), name) !=
           std::end(Architectures);
}

// The limit of 15 digits keeps std::stoull from overflowing, and the sum of an offset and a size
// far below the end of uint64_t.
bool IsDecimal(const std::string& text, size_t digits = 15) {
    return !text.empty() && text.size() <= digits &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

// The digits are checked first because std::stoull throws on text without a number. 4294967295
// passes, 4294967296 has ten digits too but is beyond 32 bits.
bool IsCrc(const std::string& text) {
    return IsDecimal(text, 10) && std::stoull(text) <= UINT32_MAX;
}

// Capitals are refused, since the digest is later compared as text.
bool IsHexDigest(const std::string& text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// One row, or a fault naming what is wrong with it.
bool ParseRow(const std::string& line, LauncherProgram& program, std::string& fault) {
    std::istringstream fields(line);
    std::string offset, size, crc, extra;
    fields >> program.Architecture >> offset >> size >> crc >> program.Sha256;
    // A sixth field makes the row too long. A row with too few fields leaves the last strings
    // empty, and an empty string passes none of the checks.
    if (fields >> extra || !IsDecimal(offset) || !IsDecimal(size) || !IsCrc(crc) ||
        !IsHexDigest(program.Sha256)) {
        fault = "program table row \"" + line + "\" is not ARCHITECTURE OFFSET SIZE CRC SHA256";
        return false;
    }
    program.Offset = std::stoull(offset);
    program.Size = std::stoull(size);
    program.Crc = static_cast<uint32_t>(std::stoull(crc));
    if (!IsKnownArchitecture(program.Architecture)) {
        fault = "program table names an unknown architecture " + program.Architecture;
        return false;
    }
    return true;
}

// Leaves tableEnd alone when there is no table, which is how the caller tells a missing table from
// an empty one: both give no lines.
std::vector<std::string> TableLines(const std::string& file, size_t& tableEnd) {
    std::vector<std::string> lines;
    const size_t start = file.find(TableStart);
    if (start == std::string::npos) return lines;
    const size_t rows = start + TableStart.size();
    // In an empty table the closing quote follows the opening line directly, so the newline before
    // it is the last character of TableStart. The match then lies at rows - 1, which the test
    // below takes for no rows.
    const size_t end = file.find(TableEnd, rows - 1);  // the start's newline may end it too
    if (end == std::string::npos) return lines;
    tableEnd = end + TableEnd.size();
    if (end < rows) return lines;
    std::istringstream text(file.substr(rows, end - rows));
    for (std::string line; std::getline(text, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The programs lie after the text, one after the other, and end where the file ends.
void CheckPlaces(const std::string& file, size_t textEnd, LauncherImage& launcher) {
    // Needs at least one program. The chain starts from the first row's own offset, because the
    // rest of the shell text lies between the table and the first program.
    uint64_t expected = launcher.Programs.front().Offset;
    if (expected < textEnd)
        launcher.Faults.push_back("the first program starts inside the launcher's text");
    for (const LauncherProgram& program : launcher.Programs) {
        if (program.Offset != expected)
            launcher.Faults.push_back("the " + program.Architecture +
                                      " program does not start where the one before it ends");
        // Goes on from where this row says it ends, so one shifted program does not put the blame
        // on those after it. With rows 100+50 and 151+20 only the second is reported, and the next
        // is expected at 171.
        expected = program.Offset + program.Size;
    }
    if (expected > file.size())
        launcher.Faults.push_back("the file ends " + std::to_string(expected - file.size()) +
                                  " bytes before its last program does: it is cut short");
    else if (expected < file.size())
        launcher.Faults.push_back(std::to_string(file.size() - expected) +
                                  " bytes follow the last program");
}

void ReadPrograms(const std::string& file, LauncherImage& launcher) {
    for (LauncherProgram& program : launcher.Programs) {
        // An offset past the end would make substr throw. Image keeps its defaults then.
        if (program.Offset >= file.size()) continue;
        const std::string bytes = file.substr(program.Offset, program.Size);
        // The headers are read even when the program's end is cut off, so the caller still learns
        // which machine the code is for.
        program.Image = ReadProgramImage(bytes.substr(0, ProgramHeadSize));
        // substr stops at the end of the file, so a cut program comes out short. CheckPlaces has
        // reported that already, and checksum faults would only repeat it.
        if (bytes.size() != program.Size) continue;
        if (PosixCksum(bytes) != program.Crc)
            launcher.Faults.push_back("the " + program.Architecture +
                                      " program does not match its CRC in the table");
        if (Sha256Hex(bytes) != program.Sha256)
            launcher.Faults.push_back("the " + program.Architecture +
                                      " program does not match its SHA-256 in the table");
    }
}
}  // namespace

LauncherImage ReadLauncherImage(const std::string& file) {
    LauncherImage launcher;
    size_t tableEnd = 0;
    if (file.compare(0, Interpreter.size(), Interpreter) != 0) return launcher;
    const std::vector<std::string> lines = TableLines(file, tableEnd);
    // A table that was found ends beyond 0, so 0 can only mean that there is none.
    if (tableEnd == 0) return launcher;
    launcher.IsLauncher = true;
    if (lines.empty()) launcher.Faults.push_back("the program table is empty");
    std::set<std::string> seen;
    for (const std::string& line : lines) {
        LauncherProgram program;
        std::string fault;
        if (!ParseRow(line, program, fault))
            launcher.Faults.push_back(fault);
        else if (!seen.insert(program.Architecture).second)
            launcher.Faults.push_back("the program table names " + program.Architecture + " twice");
        else
            launcher.Programs.push_back(program);
    }
    // Offsets from a table with a bad row cannot be judged as a chain. The good rows stay in
    // Programs without their headers read.
    if (!launcher.Faults.empty() || launcher.Programs.empty()) return launcher;
    CheckPlaces(file, tableEnd, launcher);
    ReadPrograms(file, launcher);
    return launcher;
}

bool LauncherStartsOn(const LauncherImage& launcher, const std::string& architecture) {
    for (const LauncherProgram& program : launcher.Programs) {
        if (program.Architecture != architecture) continue;
        // ParseRow lets only two names through, so whatever is not i386 here is x86_64.
        return architecture == "i386" ? StartsOnI386(program.Image) : StartsOnX86_64(program.Image);
    }
    return false;
}
