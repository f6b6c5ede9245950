// A log entry whose text is complete already.
#include "deploy/log_message.h"

#include "branding/setup_log.h"

// The text goes to the entry writer as a format without arguments, so a '%' in a path or a
// command line cannot be taken for a conversion.
void LogMessage(FILE* log, const wxString& message) {
    if (!log) return;
    wxString format = message;
    format.Replace(wxT("%"), wxT("%%"));
    WriteLogEntry(log, format.wc_str());
}
