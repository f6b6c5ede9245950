// Construction of the installer object: placeholder table, product title, setup log.
#include "app/installer.h"
#include "app/source_dir.h"
#include "branding/oem_info.h"
#include "branding/setup_log.h"

Installer::Installer(::RunOptions options) {
    StartTime = time(nullptr);
    RunOptions = options;
    ReadProductTitle(SourcePath(wxT("oeminfo.dat")));
    PlaceholderTable[wxT("OEMMAIL")] = OemMail;
    PlaceholderTable[wxT("OEMURL")] = OemUrl;
    PlaceholderTable[wxT("OEMYEAR")] = OemYear;
    PlaceholderTable[wxT("OEMNAME")] = OemName;
    OpenLog();
}

void Installer::ReloadOemInfo(const wxString& dir) {
    ReadProductTitle(OemInfoPath(dir));
    OemDir = dir;
}

void Installer::ReadProductTitle(const wxString& path) {
    PlaceholderTable[wxT("OEMPRODUCT")] = ReadOemTitle(path) + VersionSuffix;
}

void Installer::OpenLog() {
    LogPath = SetupLogPath();
    LogStream = OpenSetupLog(LogPath, StartTime);
}

void Installer::Log(const wxString& message) {
    WriteLogMessage(LogStream, message);
}

void Installer::Log(const wxString& format, const wxString& argument) {
    WriteLogEntry(LogStream, format.wc_str(), static_cast<const wchar_t*>(argument.wc_str()));
}
