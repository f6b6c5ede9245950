// The service's line in a SysV inittab: put in by the registration, taken out by the removal,
// in the one format of the installation layout.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

// The text with the entry for initScript as a line of its own directly before the first "end of"
// comment line ("# End of ..." or "# end of ..." at the start of a line), or at the end. Every
// other byte stays, except that a last line without its line ending gets a line feed when the
// entry goes after it.
std::string WithServiceEntry(const std::string& text, const wxString& initScript);

// The text without its first line that is the service's entry: the identifier, any run levels
// of the entry's kind, the action and, as the process, the path of one of the init scripts any
// version of the installation wrote. Every other byte, line endings and encoding included, stays
// as it was; a line of the same kind that runs something else is not the service's, and nor is
// one that runs a script of keptScripts (somebody else's script at one of those paths).
std::string WithoutFirstServiceEntry(const std::string& text,
                                     const std::vector<wxString>& keptScripts = {});

// Both edit the file that a link at path leads to, and replace it in one step. Inserting fails
// when the file is not there or cannot be read (errno tells why; a machine without the file is
// no fault). Removing does nothing when the file is missing or has no entry; it fails when the
// file cannot be read, or its entry stays because the write failed, which leaves the file as it
// was and says why on standard error.
bool InsertServiceEntry(const wxString& path, const wxString& initScript);
[[nodiscard]] bool RemoveServiceEntry(const wxString& path,
                                      const std::vector<wxString>& keptScripts = {});
