// The installer object's default hooks, its log conveniences and its end.
#include "core/installer.h"

#include "core/setup_log.h"

// The base hooks show nothing and return fixed results, while both Log forms write to the one
// LogStream that the destructor closes.
bool Installer::UICopyFiles(const wxString&, int, int) {
    return true;
}

void Installer::ShowError(const wxString&, const wxString&) {}

Installer::~Installer() {
    // A run without a log leaves this null, which fclose must not get.
    if (LogStream) fclose(LogStream);
}

int Installer::Run(const wxString&) {
    return 0;
}

void Installer::Log(const wxString& message) {
    WriteLogMessage(LogStream, message);
}

void Installer::Log(const wxString& format, const wxString& argument) {
    WriteLogEntry(LogStream, format.wc_str(), static_cast<const wchar_t*>(argument.wc_str()));
}
