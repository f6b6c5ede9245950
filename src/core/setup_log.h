// The setup log: where it lives, and the one entry writer every phase uses.
#pragma once

#include <wx/string.h>

#include <cstdio>
#include <ctime>

// "setup.log" in the home directory of the user who runs the installer.
wxString SetupLogPath();

// Opens the log for appending and writes the start line with the given start time; nullptr when
// it cannot be opened. A symbolic link or anything else but a regular file at the path counts
// as "cannot be opened": the installer runs as root in a directory its user controls. So does a
// file with more than one link, or owned by anyone but this user and the owner of the log's
// directory; a link or such a file is named in a warning on standard error.
FILE* OpenSetupLog(const wxString& path, time_t startTime);

// The local time in the C library's "%c" form of the current locale.
wxString LogTimestamp(time_t when);

// Writes "TIME: message\n" without flushing; does nothing without a stream. The format is
// printf-style with wide strings (const wchar_t*, such as wc_str()) for "%s" and ints for
// "%d". A line that the locale cannot encode is dropped whole.
void WriteLogEntry(FILE* log, const wxChar* format, ...);

// Writes a finished text as one entry: a '%' in it (a path, a command line) stays as it is.
void WriteLogMessage(FILE* log, const wxString& message);

// Writes one raw line "   text\n" of a command's output; an unencodable line is written empty.
void WriteLogRawLine(FILE* log, const wxString& text);
