// The setup log: where it lives, and the one entry writer every phase uses.
#pragma once

#include <wx/string.h>

#include <cstdio>
#include <ctime>

// "setup.log" in the home directory of the user who runs the installer.
wxString SetupLogPath();

// Opens the log for appending without following a link at its path; nullptr when it cannot
// be opened. Writes the start line with the given start time.
FILE* OpenSetupLog(const wxString& path, time_t startTime);

// The local time in the C library's "%c" form of the current locale.
wxString LogTimestamp(time_t when);

// Writes "TIME: message\n"; does nothing without a stream. A line that the locale cannot encode
// is dropped whole.
void WriteLogEntry(FILE* log, const wxChar* format, ...);

// Writes one raw line "   text\n" of a command's output; an unencodable line is written empty.
void WriteLogRawLine(FILE* log, const wxString& text);
