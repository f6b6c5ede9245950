// The payload format's numbers, their names, and the target directories they stand for.
#include "core/payload_format.h"

#include <cerrno>
#include <cwchar>

#include "core/installation_layout.h"

namespace {
// The ceiling at which ReadWholeHexNumber stops counting; it lies above every bit mask and
// directory number of the format.
constexpr long TooLarge = 0x7fffffff;

int HexDigit(wxUniChar c) {
    if (c >= '0' && c <= '9') return c.GetValue() - '0';
    if (c >= 'a' && c <= 'f') return c.GetValue() - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c.GetValue() - 'A' + 10;
    return -1;
}
}  // namespace

const FormatBit ComponentBitNames[3] = {
    {ComponentDriver, "driver", "driver"},
    {ComponentConsoleTools, "console", "console tools"},
    {ComponentGuiTools, "gui", "GUI tools"},
};

const FormatBit PlatformBitNames[4] = {
    {PlatformI386, "i386", "i386"},
    {PlatformX86_64, "x86_64", "x86_64"},
    {PlatformGtk1, "gtk1", "GTK 1.2"},
    {PlatformGtk2, "gtk2", "GTK 2"},
};

// Indexed by TargetDirNumber, so the order must follow that enum.
const char* const TargetDirDescriptions[TargetDirCount] = {"working directory", "product directory",
                                                           "de", "en", "build"};

wxString DescribeTargetDirs() {
    wxString text;
    for (int number = 0; number < TargetDirCount; ++number) {
        if (!text.empty()) text += ", ";
        text += wxString::Format("%d %s", number, TargetDirDescriptions[number]);
    }
    return text;
}

wxArrayString PayloadTargetDirs(const wxString& productDir) {
    wxArrayString dirs;
    // The position in the array is the directory number. The empty entry 0 makes EntryTargetPath
    // return the bare file name.
    dirs.push_back(wxString());
    dirs.push_back(productDir);
    for (const wxChar* language : CatalogLanguages)
        dirs.push_back(productDir + wxT("/") + language);
    dirs.push_back(productDir + BuildDirEntry);
    return dirs;
}

bool ReadEntryNameNumber(const wxString& segment, long& value) {
    const wchar_t* start = segment.wc_str();
    wchar_t* end = nullptr;
    // wcstol sets errno on overflow but never clears it; an ERANGE left from an earlier call would
    // refuse a good number.
    errno = 0;
    value = std::wcstol(start, &end, 16);
    return end != start && errno != ERANGE && value >= 0;
}

bool ReadWholeHexNumber(const wxString& text, long& value) {
    wxString digits = text;
    // One prefix at most is removed, so "0x" alone leaves nothing and is refused.
    if (digits.StartsWith("0x") || digits.StartsWith("0X")) digits.erase(0, 2);
    if (digits.empty()) return false;
    value = 0;
    for (wxUniChar c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0) return false;
        // The test comes before the multiplication, so value cannot overflow: 0x7ffffff * 16 + 15
        // is exactly TooLarge. Once there, value stays there, while the remaining characters are
        // still checked as digits.
        value = value > (TooLarge >> 4) ? TooLarge : value * 16 + digit;
    }
    return true;
}

wxString EntryTargetPath(const wxString& targetDir, const wxString& fileName) {
    return targetDir.empty() ? fileName : targetDir + wxT("/") + fileName;
}
