// A log entry whose text is complete already.
#pragma once

#include <wx/string.h>

#include <cstdio>

// Writes message as one setup-log entry, with a '%' in it kept as it is; nothing without a log.
void LogMessage(FILE* log, const wxString& message);
