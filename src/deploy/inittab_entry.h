// The driver's entry in a SysV inittab.
#pragma once

#include <wx/string.h>

// Inserts entry as a line of its own directly before the first "end of" comment line
// ("# End of ..." or "# end of ..." at the start of a line), or at the end. Every other byte
// stays, except that a last line without its line ending gets a line feed when the entry goes
// after it. The file (the one a link at path leads to) is replaced in one step. False when it
// is not there or cannot be read.
bool InsertInittabEntry(const wxString& path, const wxString& entry);
