// Removal of a previous installation: stop the driver, withdraw the service from every start-up
// mechanism, give the system its own CAPI files back and delete what the installation added.
// What to remove comes from the installation layout, legacy rows included.
#include <wx/filefn.h>

#include <string>

#include "core/exec.h"
#include "core/inittab_entry.h"
#include "core/installation_layout.h"
#include "core/installer.h"
#include "core/setup_log.h"
#include "os/entry_kind.h"
#include "os/file_removal.h"

namespace {

void RemoveAll(const std::vector<wxString>& paths) {
    for (const wxString& path : paths) RemoveIfExists(path);
}

// Each command's status is in the log; the removal goes on whatever a tool says.
void StopService(const wxString& product, FILE* log) {
    const wxString controlScript = product + ServiceControlScriptEntry;
    if (wxFileExists(controlScript)) Exec(controlScript + wxT(" stop"), log);
    if (wxFileExists(SystemdUnitPath())) Exec(wxT("systemctl disable ") + ProductShortName(), log);
}

// The init scripts go before the links to them, so the links dangle when they are deleted.
void WithdrawService(const wxString& product, FILE* log) {
    RemoveAll(AllPaths(InitScripts()));
    RemoveIfExists(product + ServiceControlScriptEntry);
    Exec(wxT("update-rc.d ") + ProductShortName() + wxT(" remove"), log);
    if (wxFileExists(InittabPath)) RemoveServiceEntry(InittabPath);
    RemoveAll(AllPaths(RcLinks()));
}

// Older installations' rows first: a backup of the same name in the current place wins. A
// backup that could not be put back keeps the whole backup tree, and the phase fails.
bool RestoreBackups(const wxString& product, FILE* log) {
    if (!wxDirExists(product + BackupTreeEntry)) return true;
    bool restored = true;
    for (Age age : {Age::Legacy, Age::Current}) {
        for (const BackupRow& row : BackupTable) {
            if (row.Made != age) continue;
            for (const std::string& kept :
                 RestoreFiles(product + row.BackupDir, row.SystemDir, row.Pattern)) {
                WriteLogEntry(log, wxT("Couldn't restore %s"), ShownPath(kept).wc_str());
                restored = false;
            }
        }
    }
    if (restored) RemoveTree(product + BackupTreeEntry);
    return restored;
}

// Only after the restore, so that a system file of the same name is back in its place and
// stays: the names are taken away only where they are still links into the product directory.
void RemoveLinksIntoProduct(const wxString& product) {
    for (const BackupRow& row : BackupTable) {
        if (row.Made != Age::Current || row.Kind == BackupKind::Headers) continue;
        for (const LibraryLink& link : LibraryLinks) {
            RemoveIfLinkInto(row.SystemDir + wxString(wxT("/")) + link.Name, product);
        }
    }
    for (const wxString& tool : AllPaths(ToolLinks())) RemoveIfLinkInto(tool, product);
}

void RemoveDriver(const wxString& product) {
    RemoveIfExists(product + LegacyLibraryLinkEntry);
    RemoveTree(product + DriverDirEntry);
    RemoveTree(product + BuildDirEntry);
}

// Without the rules file there is nothing to reload.
void RemoveUdevRules(FILE* log) {
    if (!wxFileExists(UdevRulesPath())) return;
    RemoveIfExists(UdevRulesPath());
    Exec(UdevReloadCommand, log);
}

}  // namespace

// Every step is attempted whatever the earlier ones achieved; only a backup that could not be
// put back makes the phase fail.
bool Installer::PreInstall() {
    Log(wxT("PreInstall started"));
    StopService(ProductDir, LogStream);
    WithdrawService(ProductDir, LogStream);
    const bool restored = RestoreBackups(ProductDir, LogStream);
    RemoveDriver(ProductDir);
    RemoveLinksIntoProduct(ProductDir);
    RemoveUdevRules(LogStream);
    Log(wxT("PreInstall finished"));
    return restored;
}
