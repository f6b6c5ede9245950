// Editing a system text file: reading it where it really lies, and replacing it in one step, so
// that a failure never leaves it truncated or half written.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

class wxRegEx;

// Reads the whole file that path names, through any links, and gives the path it really lies at,
// so that an edit replaces that file and a link to it stays. False when it cannot be read: errno
// tells why, and nothing is said on standard error (a machine without the file is no fault).
[[nodiscard]] bool ReadFileBehindLinks(const wxString& path, wxString& realPath,
                                       std::string& contents);

// Writes contents into a temporary file beside path, flushes it to disk and renames it over
// path. The new file gets the mode, owner, group and extended attributes of the file it replaces
// (0644 when there is none); other hard links to the old file keep the old contents, as with any
// replacement in one step. On failure path is untouched, the temporary file is gone and the result
// is false.
[[nodiscard]] bool ReplaceFileAtomically(const wxString& path, const std::string& contents);

// One line of a text held as bytes: its characters are [Start, End), its line ending runs up to
// Next, where the following line starts.
struct TextLine {
    size_t Start, End, Next;
};

// The lines of a text; a line ends at LF, CRLF or a lone CR, as in any text file.
std::vector<TextLine> SplitLines(const std::string& text);

// Whether the line matches the pattern, each byte read as one character, so that a pattern
// sees the line whatever the file's encoding.
bool LineMatches(const wxRegEx& pattern, const std::string& text, const TextLine& line);
