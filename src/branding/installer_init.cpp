// Construction of the installer object: placeholder table, product title, setup log.
#include "branding/oem_info.h"
#include "core/installation_layout.h"
#include "core/installer.h"
#include "core/setup_log.h"
#include "core/source_dir.h"
#include "os/system_info.h"

// StartTime is set before OpenLog, which passes it on for the log's start line.
Installer::Installer(::RunOptions options) {
    StartTime = CurrentTime();
    RunOptions = options;
    ReadProductTitle(SourcePath(OemInfoFileName));
    PlaceholderTable[wxT("OEMMAIL")] = OemMail;
    PlaceholderTable[wxT("OEMURL")] = OemUrl;
    PlaceholderTable[wxT("OEMYEAR")] = OemYear;
    PlaceholderTable[wxT("OEMNAME")] = OemName;
    OpenLog();
}

// Only the title is read again; the four fixed OEM values stay as the constructor set them.
void Installer::ReloadOemInfo(const wxString& dir) {
    ReadProductTitle(OemInfoPath(dir));
    OemDir = dir;
}

// Assigns the whole entry, so repeated calls never pile up suffixes; an unreadable file yields the
// default title.
void Installer::ReadProductTitle(const wxString& path) {
    PlaceholderTable[wxT("OEMPRODUCT")] = ReadOemTitle(path) + VersionSuffix;
}

void Installer::OpenLog() {
    LogPath = SetupLogPath();
    LogStream = OpenSetupLog(LogPath, StartTime);
}
