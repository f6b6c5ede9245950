// Construction of the installer object.
// Placeholder until the real phase lands.
#include "app/installer.h"
#include "branding/oem_info.h"
#include "branding/setup_log.h"

Installer::Installer(::RunOptions options) : RunOptions(options) {
    StartTime = time(nullptr);
    PlaceholderTable["OEMPRODUCT"] = wxString(OemDefaultTitle) + VersionSuffix;
    LogPath = SetupLogPath();
    LogStream = OpenSetupLog(LogPath, StartTime);
}

void Installer::ReloadOemInfo(const wxString& dir) { OemDir = dir; }

void Installer::Log(const wxString& message) { WriteLogEntry(LogStream, wxT("%s"), message.wc_str()); }

void Installer::Log(const wxString& format, const wxString& argument) {
    WriteLogEntry(LogStream, format.wc_str(), argument.wc_str());
}
