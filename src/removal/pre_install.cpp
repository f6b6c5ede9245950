// Removal of a previous installation: stop the driver, withdraw the service from every start-up
// mechanism, give the system its own CAPI files back and delete what the installation added.
// What to remove comes from the installation layout, legacy rows included.
#include <wx/filefn.h>

#include "core/exec.h"
#include "core/inittab_entry.h"
#include "core/installation_layout.h"
#include "core/installer.h"
#include "os/file_removal.h"

namespace {

// The removal never fails and never stops: an entry that cannot be removed or put back is
// reported on standard error by the primitive and stays where it is. Every result below is
// dropped for that reason.
void Remove(const wxString& path) {
    static_cast<void>(RemoveIfExists(path));
}

void RemoveAll(const std::vector<wxString>& paths) {
    for (const wxString& path : paths) Remove(path);
}

void RemoveDirectory(const wxString& dir) {
    static_cast<void>(RemoveTree(dir));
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
    Remove(product + ServiceControlScriptEntry);
    Exec(wxT("update-rc.d ") + ProductShortName() + wxT(" remove"), log);
    if (wxFileExists(InittabPath)) RemoveServiceEntry(InittabPath);
    RemoveAll(AllPaths(RcLinks()));
}

// Older installations' rows first: a backup of the same name in the current place wins.
void RestoreBackups(const wxString& product) {
    if (!wxDirExists(product + BackupTreeEntry)) return;
    for (Age age : {Age::Legacy, Age::Current}) {
        for (const BackupRow& row : BackupTable) {
            if (row.Made != age) continue;
            static_cast<void>(RestoreFiles(product + row.BackupDir, row.SystemDir, row.Pattern));
        }
    }
    RemoveDirectory(product + BackupTreeEntry);
}

void RemoveDriverAndLinks(const wxString& product) {
    Remove(product + LegacyLibraryLinkEntry);
    RemoveDirectory(product + DriverDirEntry);
    RemoveDirectory(product + BuildDirEntry);
    RemoveAll(AllPaths(ToolLinks()));
}

// Without the rules file there is nothing to reload.
void RemoveUdevRules(FILE* log) {
    if (!wxFileExists(UdevRulesPath())) return;
    Remove(UdevRulesPath());
    Exec(UdevReloadCommand, log);
}

}  // namespace

bool Installer::PreInstall() {
    Log(wxT("PreInstall started"));
    StopService(ProductDir, LogStream);
    WithdrawService(ProductDir, LogStream);
    RestoreBackups(ProductDir);
    RemoveDriverAndLinks(ProductDir);
    RemoveUdevRules(LogStream);
    Log(wxT("PreInstall finished"));
    return true;
}
