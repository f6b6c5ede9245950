// Removal of a previous installation: stop the driver, withdraw the service from every start-up
// mechanism, give the system its own CAPI files back and delete what the installation added.
// What to remove comes from the installation layout, legacy rows included.
#include "removal/pre_install.h"

#include <wx/filefn.h>
#include <wx/log.h>

#include <string>

#include "core/backup_reach.h"
#include "core/exec.h"
#include "core/inittab_entry.h"
#include "core/installation_layout.h"
#include "core/payload_format.h"
#include "os/entry_kind.h"
#include "os/file_removal.h"
#include "os/file_system.h"
#include "os/partial_file.h"
#include "removal/kernel_modules.h"

namespace {

// The removal never stops, and only a backup that cannot be put back makes it fail (below): an
// entry that cannot be removed is reported on standard error by the primitive and stays where it
// is. These results are dropped for that reason.
void Remove(const wxString& path) {
    static_cast<void>(RemoveIfExists(path));
}

void RemoveAll(const std::vector<wxString>& paths) {
    for (const wxString& path : paths) Remove(path);
}

// The product's own subdirectories; one that somebody mounted something on stays.
void RemoveDirectory(const wxString& dir) {
    static_cast<void>(RemoveSubtree(dir));
}

void RemoveLink(const wxString& path, const wxString& product) {
    static_cast<void>(RemoveIfLinkInto(path, product));
}

// A run killed while it wrote a file leaves the unfinished file under its partial name, and the
// name in the installation's record; only one run changes the system at a time, so a recorded
// name still there is a dead run's. This run's names go into a fresh record.
void RemoveHalfWrittenFiles(const wxString& product, SetupLog& log) {
    const std::string record = FsPath(product + PartialNamesEntry);
    for (const std::string& path : RemoveRecordedPartialFiles(record)) {
        log.Write(wxString::Format(wxT("Removed %s, left half-written by an earlier run"),
                                   ShownPath(path)));
    }
    KeepPartialNamesIn(record);
}

// Each command's status is in the log; the removal goes on whatever a tool says.
void StopService(const wxString& product, SetupLog& log) {
    const wxString controlScript = product + ServiceControlScriptEntry;
    if (wxFileExists(controlScript)) Exec(controlScript + ServiceStopArgument, log);
    if (wxFileExists(SystemdUnitPath())) Exec(SystemdDisableCommand(), log);
}

// The init scripts go before the links to them, so the links dangle when they are deleted.
void WithdrawService(const wxString& product, SetupLog& log) {
    RemoveAll(AllPaths(InitScripts()));
    Remove(product + ServiceControlScriptEntry);
    Exec(UpdateRcRemoveCommand(), log);
    if (wxFileExists(InittabPath)) static_cast<void>(RemoveServiceEntry(InittabPath));
    RemoveAll(AllPaths(RcLinks()));
}

// A row whose directory another row owns now (/usr/lib32 made a link to lib since the
// installation) has no place for its backups: putting them there would overwrite the owner's.
// They wait for their own directory to come back.
std::vector<std::string> WaitingBackups(const BackupRow& row, const wxString& backupDir) {
    std::vector<std::string> kept;
    const std::string from = FsPath(backupDir);
    for (const std::string& name : MatchingNames(from, FsPath(row.Pattern))) {
        wxLogError(wxT("Directory '%s' now leads to another backup's directory; '%s' stays"),
                   row.SystemDir, ShownPath(from + "/" + name));
        kept.push_back(from + "/" + name);
    }
    return kept;
}

// Older installations' rows first: a backup of the same name in the current place wins. Each
// directory takes back the backups of the one row that owns it now, so no backup is put over
// another. A backup that could not be put back keeps the whole backup tree, and the phase fails.
bool RestoreBackups(const wxString& product, bool wideMachine, SetupLog& log) {
    if (!wxDirExists(product + BackupTreeEntry)) return true;
    std::vector<std::string> kept;
    auto restore = [&](const BackupRow& row, bool owned) {
        const wxString backupDir = product + row.BackupDir;
        // A backup directory reached through a link below the product directory holds
        // somebody else's files, not backups: they are not moved into the system.
        if (!IsRealDirectoryBelow(product, backupDir)) return;
        const std::vector<std::string> rowKept =
            owned ? RestoreFiles(backupDir, row.SystemDir, row.Pattern)
                  : WaitingBackups(row, backupDir);
        kept.insert(kept.end(), rowKept.begin(), rowKept.end());
    };
    for (const BackupRow& row : BackupTable) {
        if (row.Made == Age::Legacy) restore(row, true);
    }
    for (const RowReach& reach : CurrentBackupReach(wideMachine)) {
        restore(*reach.Row, reach.How != Reach::Shared);
    }
    for (const std::string& path : kept) {
        log.Write(wxString::Format(wxT("Couldn't restore %s"), ShownPath(path)));
    }
    if (kept.empty()) RemoveDirectory(product + BackupTreeEntry);
    return kept.empty();
}

// Only after the restore, so that a system file of the same name is back in its place and
// stays: the names are taken away only where they are still links into the product directory.
void RemoveLinksIntoProduct(const wxString& product) {
    for (const BackupRow& row : BackupTable) {
        if (row.Made != Age::Current || row.Kind == BackupKind::Headers) continue;
        for (const LibraryLink& link : LibraryLinks) {
            RemoveLink(row.SystemDir + wxString(wxT("/")) + link.Name, product);
        }
    }
    for (const wxString& tool : AllPaths(ToolLinks())) RemoveLink(tool, product);
}

void RemoveDriver(const wxString& product) {
    Remove(product + LegacyLibraryLinkEntry);
    RemoveDirectory(product + DriverDirEntry);
    RemoveDirectory(product + BuildDirEntry);
}

// Without the rules file there is nothing to reload.
void RemoveUdevRules(SetupLog& log) {
    if (!wxFileExists(UdevRulesPath())) return;
    Remove(UdevRulesPath());
    Exec(UdevReloadCommand, log);
}

}  // namespace

// Every step is attempted whatever the earlier ones achieved; only a backup that could not be
// put back makes the phase fail.
bool PreInstall(const RunPlan& plan, SetupLog& log) {
    const wxString& product = plan.ProductDir;
    log.Write(wxT("PreInstall started"));
    RemoveHalfWrittenFiles(product, log);
    StopService(product, log);
    WithdrawService(product, log);
    RemoveKernelHooksAndModules(product);
    const bool restored = RestoreBackups(product, (plan.Platform & PlatformX86_64) != 0, log);
    RemoveDriver(product);
    RemoveLinksIntoProduct(product);
    RemoveUdevRules(log);
    log.Write(wxT("PreInstall finished"));
    return restored;
}
