#include "payload/entry_name.h"

#include <gtest/gtest.h>

namespace {
const size_t FiveDirs = 5;

struct SelectionCase {
    const wxChar* name;
    int components;
    int platform;
    bool selected;
    const wxChar* fileName;  // expected when selected
};

TEST(EntryName, SelectionByComponentsPlatformAndDirectory) {
    const SelectionCase cases[] = {
        // Components 1: one of the entry's component bits is enough.
        {wxT("1/3/0/driver.o"), 1, 2, true, wxT("driver.o")},
        {wxT("1/6/0/telwatch"), 1, 2, false, nullptr},
        // Platform 9 (i?86 and GTK 2): every platform bit of the entry must be present.
        {wxT("2/6/8/x"), 7, 9, true, wxT("x")},
        {wxT("1/1/2/lib64.so"), 7, 9, false, nullptr},
        {wxT("1/1/4/gtk1tool"), 7, 9, false, nullptr},
        {wxT("1/1/9/both"), 7, 9, true, wxT("both")},
        {wxT("1/1/0/any"), 7, 9, true, wxT("any")},
        // No component bits: never wanted.
        {wxT("1/0/0/orphan"), 7, 15, false, nullptr},
        // Hexadecimal numbers; the leading number of a segment counts.
        {wxT("4/a/0/Makefile.in"), 2, 0, true, wxT("Makefile.in")},
        {wxT("3/2x/0/tool.mo"), 2, 0, true, wxT("tool.mo")},
        {wxT("1zz/1/0/leading"), 1, 0, true, wxT("leading")},
        // Later segments are ignored: the file lands directly in its directory.
        {wxT("1/1/0/name/more/parts"), 1, 0, true, wxT("name")},
        {wxT("0/1/0/here"), 1, 0, true, wxT("here")},
        // Outside the format.
        {wxT("g/1/0/nothex"), 7, 15, false, nullptr},
        {wxT("1/z/0/nothex"), 7, 15, false, nullptr},
        {wxT("1/1/q/nothex"), 7, 15, false, nullptr},
        {wxT("/1/0/emptynumber"), 7, 15, false, nullptr},
        {wxT("5/1/0/pastthelast"), 7, 15, false, nullptr},
        {wxT("10/1/0/sixteen"), 7, 15, false, nullptr},
        {wxT("-1/1/0/negative"), 7, 15, false, nullptr},
        {wxT("1/-1/0/allbits"), 7, 15, false, nullptr},
        {wxT("ffffffffffffffffff/1/0/huge"), 7, 15, false, nullptr},
        {wxT("1/1"), 7, 15, false, nullptr},
        {wxT("plain.txt"), 7, 15, false, nullptr},
        // A directory entry as the reader reports it: three segments, an empty file name.
        {wxT("1/1/0"), 7, 15, true, wxT("")},
        {wxT("2/1/0/"), 7, 15, true, wxT("")},
    };
    for (const SelectionCase& c : cases) {
        PayloadEntryName entry;
        bool selected =
            ParseEntryName(c.name, entry) && IsSelected(entry, c.components, c.platform, FiveDirs);
        EXPECT_EQ(selected, c.selected) << c.name;
        if (selected) {
            EXPECT_EQ(entry.FileName, c.fileName) << c.name;
        }
    }
}

TEST(EntryName, ReadsTheThreeNumbers) {
    PayloadEntryName entry;
    ASSERT_TRUE(ParseEntryName(wxT("4/A/1f/file"), entry));
    EXPECT_EQ(entry.Directory, 4);
    EXPECT_EQ(entry.Components, 10);
    EXPECT_EQ(entry.Platform, 31);
}

TEST(EntryName, PlainFileNames) {
    EXPECT_TRUE(IsPlainFileName(wxT("telconf")));
    EXPECT_TRUE(IsPlainFileName(wxT(".hidden")));
    EXPECT_TRUE(IsPlainFileName(wxT("...")));
    EXPECT_FALSE(IsPlainFileName(wxT("")));
    EXPECT_FALSE(IsPlainFileName(wxT(".")));
    EXPECT_FALSE(IsPlainFileName(wxT("..")));
}
}  // namespace
