// The service's line in a SysV inittab: put in by the registration, taken out by the removal,
// in the one format of the installation layout.
#pragma once

#include <wx/string.h>

#include <string>

// The text with the entry for initScript as a line of its own directly before the first "end of"
// comment line ("# End of ..." or "# end of ..." at the start of a line), or at the end. Every
// other byte stays, except that a last line without its line ending gets a line feed when the
// entry goes after it.
std::string WithServiceEntry(const std::string& text, const wxString& initScript);

// The text without its first line that the entry pattern finds; every other byte, line endings
// and encoding included, stays as it was.
std::string WithoutFirstServiceEntry(const std::string& text);

// Both edit the file that a link at path leads to, and replace it in one step. Inserting fails
// when the file is not there or cannot be read (errno tells why; a machine without the file is
// no fault); removing then does nothing, nor when the file has no entry, and a failed write
// leaves the file as it was, its reason on standard error.
bool InsertServiceEntry(const wxString& path, const wxString& initScript);
void RemoveServiceEntry(const wxString& path);
