// The ranges of the payload's numbers, from the payload format the installer reads.
#include "payload/bit_ranges.h"

#include "core/payload_format.h"

wxString DirectoryNumbersText() {
    return "(" + DescribeTargetDirs() + ")";
}

bool IsKnownDirectory(long directory) {
    // Number 0 passes as well, so a caller that bars the working directory must check for it
    // separately.
    return directory >= 0 && directory < TargetDirCount;
}

wxString ComponentBitsFault(long bits) {
    if (bits == 0) return "select no component";
    if (bits & ~AllComponents)
        return "name an unknown component (" + DescribeBits(ComponentBitNames) + ")";
    return "";
}

wxString PlatformBitsFault(long bits) {
    // Unlike component bits, 0 is in range here and yields the empty text.
    if (bits & ~AllPlatformBits)
        return "name an unknown property (" + DescribeBits(PlatformBitNames) + ")";
    // Comparing with the whole mask faults only both bits together; either one alone, or neither,
    // passes.
    if ((bits & ProcessorBits) == ProcessorBits)
        return "need both i386 and x86_64, which no system has";
    if ((bits & ToolkitBits) == ToolkitBits)
        return "need both GTK 1.2 and GTK 2, which the installer never sets together";
    return "";
}
