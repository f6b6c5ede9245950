// The payload format's two number readers, each held to its side's rule, and where an entry's file
// goes.
#include "core/payload_format.h"

#include <gtest/gtest.h>

namespace {
const long Refused = -1;

struct NumberCase {
    const char* text;
    long entryName;  // what the installer reads in an entry name, or Refused
    long wholeText;  // what mkpayload takes from a manifest or option, or Refused
};

TEST(PayloadFormat, EachReaderKeepsItsRule) {
    const NumberCase cases[] = {
        {"1", 1, 1},
        {"a", 10, 10},
        {"Ff", 255, 255},
        {"0x1f", 31, 31},
        {"0X10", 16, 16},
        // The installer reads the leading number; mkpayload never writes such a text.
        {"1zz", 1, Refused},
        {"2x", 2, Refused},
        {" 3", 3, Refused},
        {"+4", 4, Refused},
        {"zz", Refused, Refused},
        {"", Refused, Refused},
        {"0x", 0, Refused},
        {"-1", Refused, Refused},
    };
    for (const NumberCase& c : cases) {
        long value = Refused;
        const bool read = ReadEntryNameNumber(c.text, value);
        EXPECT_EQ(read ? value : Refused, c.entryName) << "entry name '" << c.text << "'";
        value = Refused;
        const bool taken = ReadWholeHexNumber(c.text, value);
        EXPECT_EQ(taken ? value : Refused, c.wholeText) << "whole text '" << c.text << "'";
    }
}

// A number too large for the installer: its reader refuses the name, mkpayload's reader gives a
// value beyond every bit and directory number, so its range checks refuse it.
TEST(PayloadFormat, HugeNumbersFitNoRange) {
    long value = 0;
    EXPECT_FALSE(ReadEntryNameNumber("ffffffffffffffffff", value));
    ASSERT_TRUE(ReadWholeHexNumber("ffffffffffffffffff", value));
    EXPECT_GT(value, AllPlatformBits);
    EXPECT_GE(value, TargetDirCount);
}

TEST(PayloadFormat, EntryTargetPathByDirectoryNumber) {
    const wxArrayString dirs = PayloadTargetDirs("/usr/lib/telvar");
    const struct {
        int directory;
        const char* path;
    } cases[] = {
        {TargetWorkingDir, "here.txt"},
        {TargetProductDir, "/usr/lib/telvar/here.txt"},
        {TargetGermanCatalogDir, "/usr/lib/telvar/de/here.txt"},
        {TargetEnglishCatalogDir, "/usr/lib/telvar/en/here.txt"},
        {TargetBuildDir, "/usr/lib/telvar/build/here.txt"},
    };
    ASSERT_EQ(dirs.size(), static_cast<size_t>(TargetDirCount));
    for (const auto& c : cases) {
        EXPECT_EQ(EntryTargetPath(dirs[c.directory], "here.txt"), c.path) << c.directory;
    }
}
}  // namespace
