// The post-installation phase: the uninstaller, catalogs and OEM file, the service control
// script, the CAPI headers, libraries and tool links with the system's own files moved into the
// backup tree, the udev rules, and the driver build with registration and start.
#include <wx/filefn.h>
#include <wx/intl.h>

#include <cstdio>

#include "branding/oem_info.h"
#include "core/exec.h"
#include "core/installation_layout.h"
#include "core/installer.h"
#include "core/messages.h"
#include "core/setup_log.h"
#include "core/source_dir.h"
#include "core/working_directory_guard.h"
#include "deploy/templates.h"
#include "os/file_system.h"
#include "os/target_file.h"
#include "os/text_file.h"

namespace {

// The system's own entries of a row go into the backup tree before the product's take their place.
// An entry that cannot be moved stays where it is and the product's link fails on it.
void BackUp(const BackupRow& row, const wxString& product) {
    static_cast<void>(BackupFiles(row.SystemDir, product + row.BackupDir, row.Pattern));
}

// The package's files and the headers are copied whenever they are there; a copy that fails
// leaves the installation without that file and the phase goes on.
void Copy(const wxString& source, const wxString& destination) {
    static_cast<void>(CopyIfExists(source, destination));
}

void LinkLibraries(const BackupRow& row, const wxString& product, bool wide) {
    const wxString library = product + (wide ? WideLibraryEntry : NarrowLibraryEntry);
    for (const LibraryLink& link : LibraryLinks) {
        // A link that cannot be made leaves the directory as it was; nothing depends on it.
        static_cast<void>(
            MakeSymlink(row.SystemDir + wxString(wxT("/")) + link.Name, library + link.Version));
    }
}

void InstallHeaders(const BackupRow& row, const wxString& product) {
    BackUp(row, product);
    const wxString build = product + BuildDirEntry;
    for (const wxString& name : MatchingEntries(build, row.Pattern)) {
        Copy(build + wxT("/") + name, row.SystemDir + wxString(wxT("/")) + name);
    }
}

// The word-size directories only where the system has them; the main one always, with the
// library of the machine's own word size.
void InstallLibraries(const BackupRow& row, const wxString& product, int platform) {
    const bool machineRow = row.Kind == BackupKind::MachineLibraries;
    if (!machineRow && !wxDirExists(row.SystemDir)) return;
    BackUp(row, product);
    const bool wide =
        machineRow ? (platform & PlatformX86_64) != 0 : row.Kind == BackupKind::WideLibraries;
    LinkLibraries(row, product, wide);
}

void InstallSystemFiles(const wxString& product, int platform) {
    for (const BackupRow& row : BackupTable) {
        if (row.Made != Age::Current) continue;
        if (row.Kind == BackupKind::Headers) {
            InstallHeaders(row, product);
        } else {
            InstallLibraries(row, product, platform);
        }
    }
}

// The tools are linked for whichever of them the copy phase installed.
void LinkTools(const wxString& product) {
    for (const wxChar* name : ToolNames) {
        const wxString tool = product + wxT("/") + name;
        if (wxFileExists(tool)) static_cast<void>(MakeSymlink(ToolLink(name), tool));
    }
}

// Without a rules directory there is nothing to write and nothing to reload. A FIFO or device
// that someone put at the rules path is no place for them; a link there is replaced, never
// followed.
void WriteUdevRules(FILE* log) {
    const wxString path = UdevRulesPath();
    if (!wxDirExists(wxPathOnly(path))) return;
    if (!IsReplaceableTarget(path)) {
        WriteLogMessage(log, wxT("Not a regular file: ") + path);
        return;
    }
    if (!ReplaceFileAtomically(path, UdevRules)) return;
    // The rules apply at the next device event all the same.
    Exec(UdevReloadCommand, log);
}

// The uninstaller is what takes the installation back out: without it whole the installation
// failed. A catalog or the OEM file that could not be copied (its directory may not exist) only
// costs the uninstaller its texts and title; the copy says why on standard error.
bool CopyPackageFiles(const wxString& product, const wxString& oemDir, FILE* log) {
    const wxString uninstaller = product + UninstallerEntry;
    const bool uninstallerCopied = CopyIfExists(SourcePath(InstallerFileName), uninstaller);
    if (!uninstallerCopied) WriteLogMessage(log, wxT("Couldn't copy file ") + uninstaller);
    for (const wxChar* language : CatalogLanguages) {
        Copy(SourcePath(language, CatalogFileName),
             product + wxT("/") + language + wxT("/") + CatalogFileName);
    }
    Copy(OemInfoPath(oemDir), product + OemInfoEntry);
    return uninstallerCopied;
}

}  // namespace

bool Installer::PostInstall() {
    WriteLogMessage(LogStream, wxT("PostInstall started"));
    const wxString& product = ProductDir;

    const bool uninstallerCopied = CopyPackageFiles(product, OemDir, LogStream);
    bool ok =
        CreateScript(product + ServiceControlScriptEntry, ServiceControlScript, product, LogStream);
    ok = uninstallerCopied && ok;
    InstallSystemFiles(product, Platform);
    LinkTools(product);
    WriteUdevRules(LogStream);

    if (Components & ComponentDriver) {
        // The build changes into the build directory, and the registration runs there too.
        WorkingDirectoryGuard workingDir(LogStream);
        const DriverBuild build = BuildDriver();
        ok = ok && build == DriverBuild::Built;
        if (build != DriverBuild::Failed) RegisterService();
    }

    WriteLogMessage(LogStream, wxT("PostInstall finished"));
    if (!ok) {
        ShowError(wxString::Format(_(Message::DriverFailed), LogPath),
                  _(Message::DriverFailedCaption));
    }
    return ok;
}
