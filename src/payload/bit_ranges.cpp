// The ranges of the payload's numbers, from the installer's own component and platform bits.
#include "payload/bit_ranges.h"

#include "app/installer.h"
#include "system/product_dirs.h"

namespace {

constexpr long KnownComponents = ComponentDriver | ComponentConsoleTools | ComponentGuiTools;
constexpr long KnownPlatform = PlatformI386 | PlatformX86_64 | PlatformGtk1 | PlatformGtk2;
constexpr long ProcessorBits = PlatformI386 | PlatformX86_64;  // a system has at most one
constexpr long ToolkitBits = PlatformGtk1 | PlatformGtk2;      // the installer sets at most one
constexpr long TooLarge = 0x7fffffff;

int HexDigit(wxUniChar c) {
    if (c >= '0' && c <= '9') return c.GetValue() - '0';
    if (c >= 'a' && c <= 'f') return c.GetValue() - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c.GetValue() - 'A' + 10;
    return -1;
}

}  // namespace

const char DirectoryNumbersText[] =
    "(0 working directory, 1 product directory, 2 de, 3 en, 4 build)";

bool ParseHexField(const wxString& field, long& value) {
    wxString digits = field;
    if (digits.StartsWith("0x") || digits.StartsWith("0X")) digits.erase(0, 2);
    if (digits.empty()) return false;
    value = 0;
    for (wxUniChar c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0) return false;
        value = value > (TooLarge >> 4) ? TooLarge : value * 16 + digit;
    }
    return true;
}

bool IsKnownDirectory(long directory) {
    static const size_t count = PayloadTargetDirs(ProductDirectory()).size();
    return directory >= 0 && static_cast<size_t>(directory) < count;
}

wxString ComponentBitsFault(long bits) {
    if (bits == 0) return "select no component";
    if (bits & ~KnownComponents)
        return "name an unknown component (1 driver, 2 console tools, 4 GUI tools)";
    return "";
}

wxString PlatformBitsFault(long bits) {
    if (bits & ~KnownPlatform)
        return "name an unknown property (1 i386, 2 x86_64, 4 GTK 1.2, 8 GTK 2)";
    if ((bits & ProcessorBits) == ProcessorBits)
        return "need both i386 and x86_64, which no system has";
    if ((bits & ToolkitBits) == ToolkitBits)
        return "need both GTK 1.2 and GTK 2, which the installer never sets together";
    return "";
}
