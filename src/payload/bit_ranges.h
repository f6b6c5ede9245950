// The directory numbers, component bits and platform bits that some installation can select, and
// why any other value is never installed: the one place mkpayload's checks take them from.
#pragma once

#include <wx/string.h>

#include "core/payload_format.h"

// The directory numbers a package may use: the product directory and its subdirectories.
// Number 0, the installer's working directory, is known to the installer but has no place in a
// package unless asked for.
constexpr long WorkingDirectoryNumber = TargetWorkingDir;
bool IsKnownDirectory(long directory);
wxString DirectoryNumbersText();  // "(0 working directory, 1 product directory, ...)"

// Why no installation selects an entry with these bits, or no system has them (the text follows
// "component bits 'X' " or "platform bits 'X' "); "" when they are in range.
wxString ComponentBitsFault(long bits);
wxString PlatformBitsFault(long bits);
