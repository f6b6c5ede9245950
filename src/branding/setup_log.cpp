// The setup log.
// Placeholder until the real phase lands.
#include "branding/setup_log.h"

#include <wx/utils.h>

#include <cstdarg>

wxString SetupLogPath() { return wxGetHomeDir() + "/setup.log"; }

FILE* OpenSetupLog(const wxString& path, time_t startTime) {
    // Append mode keeps the entries of earlier runs, and the start line marks where this one
    // begins. On failure the null stream is returned, which both writers below accept by doing
    // nothing.
    FILE* f = fopen(path.fn_str(), "at");
    if (f) fprintf(f, "--- Installer started on %s\n", (const char*)LogTimestamp(startTime).mb_str());
    return f;
}

wxString LogTimestamp(time_t when) {
    char buf[128];
    strftime(buf, sizeof buf, "%c", localtime(&when));
    return wxString(buf);
}

void WriteLogEntry(FILE* log, const wxChar* format, ...) {
    if (!log) return;
    va_list args;
    va_start(args, format);
    // The arguments must match the format, as with printf; the finished text is then passed as
    // data to fprintf, so a "%" in it is harmless.
    wxString message = wxString::FormatV(format, args);
    va_end(args);
    fprintf(log, "%s: %s\n", (const char*)LogTimestamp(time(nullptr)).mb_str(), (const char*)message.mb_str());
}

void WriteLogRawLine(FILE* log, const wxString& text) {
    if (log) fprintf(log, "   %s\n", (const char*)text.mb_str());
}
