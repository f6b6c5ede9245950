// The service's line in /etc/inittab, and taking it out again.
#pragma once

#include <wx/string.h>

#include <string>

// The text without its first line that matches "^cp:[0-9S]*:wait.*$"; every other byte, line
// endings and encoding included, stays as it was.
std::string WithoutFirstServiceEntry(const std::string& text);

// Removes the first service line from the inittab at path and writes the file back in place.
// Nothing happens when the file cannot be read; a failed write leaves it as it was.
void RemoveServiceEntry(const wxString& path);
