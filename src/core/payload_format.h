// The payload's entry-name numbers, shared by the installer and mkpayload: target directories
// by number, component bits and platform bits.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

enum TargetDirNumber : int {
    TargetWorkingDir = 0,
    TargetProductDir = 1,
    TargetGermanCatalogDir = 2,
    TargetEnglishCatalogDir = 3,
    TargetBuildDir = 4,
    TargetDirCount = 5,
};

enum ComponentBits : int { ComponentDriver = 1, ComponentConsoleTools = 2, ComponentGuiTools = 4 };
const int AllComponents = ComponentDriver | ComponentConsoleTools | ComponentGuiTools;

enum PlatformBits : int {
    PlatformI386 = 1,
    PlatformX86_64 = 2,
    PlatformGtk1 = 4,
    PlatformGtk2 = 8
};
const int AllPlatformBits = PlatformI386 | PlatformX86_64 | PlatformGtk1 | PlatformGtk2;
// A system has one processor, and the installer sets at most one toolkit.
const int ProcessorBits = PlatformI386 | PlatformX86_64;
const int ToolkitBits = PlatformGtk1 | PlatformGtk2;

// A bit's short name for listings and its description for messages.
struct FormatBit {
    int Bit;
    const char* Name;
    const char* Description;
};
extern const FormatBit ComponentBitNames[3];
extern const FormatBit PlatformBitNames[4];
// "0 working directory", "1 product directory", ... by directory number.
extern const char* const TargetDirDescriptions[TargetDirCount];

// "1 driver, 2 console tools, 4 GUI tools": the values with their descriptions.
template <size_t N>
wxString DescribeBits(const FormatBit (&bits)[N]) {
    wxString text;
    for (const FormatBit& bit : bits) {
        if (!text.empty()) text += ", ";
        text += wxString::Format("%x %s", bit.Bit, bit.Description);
    }
    return text;
}
wxString DescribeTargetDirs();

// The two readers of hexadecimal numbers, one for each side of the format. The installer reads
// an entry name's number segment as it always has: the leading hexadecimal number counts, after
// the C library's optional blanks and "0x" ("1zz" is 1, "+1" is 1); none, a negative one or one
// out of range make the name fall outside the format.
bool ReadEntryNameNumber(const wxString& segment, long& value);
// mkpayload takes a number (manifest field, option) only when the whole text is one: hexadecimal
// digits, optionally after "0x" ("1zz" is refused), so that every number it writes reads back the
// same in the installer. A value too large for the installer comes out as a value above every
// range of the format.
bool ReadWholeHexNumber(const wxString& text, long& value);

// The path an entry's file is written to: its file name in the entry's target directory; in the
// installer's working directory (number 0, the empty directory) the bare file name.
wxString EntryTargetPath(const wxString& targetDir, const wxString& fileName);

// The target directories by number: the empty one (the installer's working directory), the
// product directory and its "de", "en" and "build".
wxArrayString PayloadTargetDirs(const wxString& productDir);
