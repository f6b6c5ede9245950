// The ranges of the payload's numbers, from the payload format the installer reads.
#include "payload/bit_ranges.h"

#include "core/payload_format.h"

namespace {

constexpr long TooLarge = 0x7fffffff;

int HexDigit(wxUniChar c) {
    if (c >= '0' && c <= '9') return c.GetValue() - '0';
    if (c >= 'a' && c <= 'f') return c.GetValue() - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c.GetValue() - 'A' + 10;
    return -1;
}

}  // namespace

wxString DirectoryNumbersText() {
    return "(" + DescribeTargetDirs() + ")";
}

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
    return directory >= 0 && directory < TargetDirCount;
}

wxString ComponentBitsFault(long bits) {
    if (bits == 0) return "select no component";
    if (bits & ~AllComponents)
        return "name an unknown component (" + DescribeBits(ComponentBitNames) + ")";
    return "";
}

wxString PlatformBitsFault(long bits) {
    if (bits & ~AllPlatformBits)
        return "name an unknown property (" + DescribeBits(PlatformBitNames) + ")";
    if ((bits & ProcessorBits) == ProcessorBits)
        return "need both i386 and x86_64, which no system has";
    if ((bits & ToolkitBits) == ToolkitBits)
        return "need both GTK 1.2 and GTK 2, which the installer never sets together";
    return "";
}
