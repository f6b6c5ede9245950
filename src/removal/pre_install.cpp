// Removal of a previous installation: stop the driver, withdraw the service from every start-up
// mechanism, give the system its own CAPI files back and delete what the installation added.
// What to remove comes from the installation layout, legacy rows included; outside the product
// directory only what the installation can be shown to have made is removed or replaced.
#include "removal/pre_install.h"

#include <sys/stat.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "core/backup_reach.h"
#include "core/exec.h"
#include "core/inittab_entry.h"
#include "core/installation_layout.h"
#include "core/kernel_config_headers.h"
#include "core/payload_format.h"
#include "os/entry_kind.h"
#include "os/file_removal.h"
#include "os/file_system.h"
#include "os/partial_file.h"
#include "removal/installation_entries.h"
#include "removal/kernel_modules.h"

namespace {

// Inside the product directory, which an uninstall deletes as a whole: an entry that cannot be
// removed here is reported on standard error by the primitive and stays. Outside it, every
// failure goes into the leftovers.
void Remove(const wxString& path) {
    static_cast<void>(RemoveIfExists(path));
}

// The product's own subdirectories; one that somebody mounted something on stays.
void RemoveDirectory(const wxString& dir) {
    static_cast<void>(RemoveSubtree(dir));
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

// Each command's status is in the log; the removal goes on whatever a tool says. Only the
// installation's unit is disabled: systemctl disables whatever unit has the service's name, and
// the administrator's own stays as they enabled it.
void StopService(const wxString& product, SetupLog& log) {
    const wxString controlScript = product + ServiceControlScriptEntry;
    if (wxFileExists(controlScript)) Exec(controlScript + ServiceStopArgument, log);
    if (IsSystemdUnitOf(SystemdUnitPath(), product)) Exec(SystemdDisableCommand(), log);
}

// The init scripts go before the links to them, so the links dangle when they are deleted;
// insserv is asked first, as it reads the script it takes back. The tools take a service back by
// its name, whoever's script stands there: where somebody else's does, they are not asked, and
// what starts that script (the inittab line that runs it, the run-level links that lead to it)
// stays with it.
void WithdrawService(const wxString& product, Leftovers& leftovers, SetupLog& log) {
    const std::vector<wxString> currentScripts = PathsOf(InitScripts(), Age::Current);
    auto productsScript = [&](const wxString& path) { return IsServiceScriptOf(path, product); };
    auto readable = [&](const wxString& path) {
        return wxFileExists(path) && productsScript(path);
    };
    auto theirs = [&](const wxString& path) { return IsSomebodyElsesScript(path, product); };
    const bool somebodyElses = std::any_of(currentScripts.begin(), currentScripts.end(), theirs);
    if (!somebodyElses && std::any_of(currentScripts.begin(), currentScripts.end(), readable)) {
        Exec(InsservRemoveCommand(), log);
    }
    for (const wxString& script : AllPaths(InitScripts())) {
        leftovers.RemoveIfMade(script, productsScript);
    }
    Remove(product + ServiceControlScriptEntry);
    if (!somebodyElses) Exec(UpdateRcRemoveCommand(), log);
    // Somebody else's scripts keep the inittab line that runs them. The installation's scripts
    // are gone by now unless one could not be removed, so a run-level link that still leads to a
    // file other than such a one leads to somebody else's script, and stays with it; a link is
    // never a script itself, so the file it leads to is what is compared.
    std::vector<wxString> keptScripts;
    std::vector<std::pair<dev_t, ino_t>> stayed;
    for (const wxString& script : AllPaths(InitScripts())) {
        struct stat own;
        if (theirs(script)) {
            keptScripts.push_back(script);
        } else if (productsScript(script) && stat(FsPath(script).c_str(), &own) == 0) {
            stayed.emplace_back(own.st_dev, own.st_ino);
        }
    }
    if (wxFileExists(InittabPath) && !RemoveServiceEntry(InittabPath, keptScripts)) {
        leftovers.NoteFailure(wxString::Format(wxT("the service entry from %s"), InittabPath));
    }
    auto servesTheirs = [&](const wxString& link) {
        struct stat led;
        if (stat(FsPath(link).c_str(), &led) != 0 || !S_ISREG(led.st_mode)) return false;
        return std::find(stayed.begin(), stayed.end(), std::make_pair(led.st_dev, led.st_ino)) ==
               stayed.end();
    };
    for (const wxString& link : AllPaths(RcLinks())) {
        leftovers.RemoveIfMade(
            link, [&](const wxString& path) { return IsServiceLink(path) && !servesTheirs(path); });
    }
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

// What the installation put where a backup of the row goes back: its link into the product
// directory, or its copy of a header. Anything else there came later than the backup.
bool IsInstallationsEntry(const BackupRow& row, const std::string& place, const wxString& product) {
    if (row.Kind == BackupKind::Headers) return IsInstalledHeader(place, product);
    return IsLinkInto(place, FsPath(product));
}

// Puts the backups of a row back where nothing is or only what the installation put there, or a
// backup an earlier row put back; each place a backup went to is added to restored.
std::vector<std::string> PutBack(const BackupRow& row, const wxString& backupDir,
                                 const wxString& product, std::set<std::string>& restored) {
    const std::string from = FsPath(backupDir);
    const std::vector<std::string> names = MatchingNames(from, FsPath(row.Pattern));
    auto replaceable = [&](const std::string& place) {
        return restored.count(place) > 0 || IsInstallationsEntry(row, place, product);
    };
    const std::vector<std::string> kept =
        RestoreFiles(backupDir, row.SystemDir, row.Pattern, replaceable);
    for (const std::string& name : names) {
        if (std::find(kept.begin(), kept.end(), from + "/" + name) == kept.end()) {
            restored.insert(FsPath(row.SystemDir) + "/" + name);
        }
    }
    return kept;
}

// Older installations' rows first: a backup of the same name in the current place wins. Each
// directory takes back the backups of the one row that owns it now, so no backup is put over
// another, nor over anything that came after the installation. A backup that could not be put
// back keeps the whole backup tree, and the phase fails.
bool RestoreBackups(const wxString& product, bool wideMachine, SetupLog& log) {
    if (!wxDirExists(product + BackupTreeEntry)) return true;
    std::vector<std::string> kept;
    std::set<std::string> restored;
    auto restore = [&](const BackupRow& row, bool owned) {
        const wxString backupDir = product + row.BackupDir;
        // A backup directory reached through a link below the product directory holds
        // somebody else's files, not backups: they are not moved into the system.
        if (!IsRealDirectoryBelow(product, backupDir)) return;
        const std::vector<std::string> rowKept =
            owned ? PutBack(row, backupDir, product, restored) : WaitingBackups(row, backupDir);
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
void RemoveLinksIntoProduct(const wxString& product, Leftovers& leftovers) {
    auto removeLink = [&](const wxString& path) {
        leftovers.Note(RemoveIfLinkInto(path, product), path);
    };
    for (const BackupRow& row : BackupTable) {
        if (row.Made != Age::Current || row.Kind == BackupKind::Headers) continue;
        for (const LibraryLink& link : LibraryLinks) {
            removeLink(row.SystemDir + wxString(wxT("/")) + link.Name);
        }
    }
    for (const wxString& tool : AllPaths(ToolLinks())) removeLink(tool);
}

// The build directory holds what the installation copied its headers from: while a backup waits,
// it stays, so that a later run can still tell the installation's copy from a newer header.
void RemoveDriver(const wxString& product, bool backupsRestored) {
    Remove(product + LegacyLibraryLinkEntry);
    RemoveDirectory(product + DriverDirEntry);
    if (backupsRestored) RemoveDirectory(product + BuildDirEntry);
}

// Only when the installation's rules went is there anything to reload.
void RemoveUdevRules(Leftovers& leftovers, SetupLog& log) {
    const wxString path = UdevRulesPath();
    if (!EntryExists(path)) return;
    leftovers.RemoveIfMade(path, IsInstalledUdevRules);
    if (!EntryExists(path)) Exec(UdevReloadCommand, log);
}

}  // namespace

// Every step is attempted whatever the earlier ones achieved.
RemovalOutcome PreInstall(const RunPlan& plan, SetupLog& log) {
    const wxString& product = plan.ProductDir;
    log.Write(wxT("PreInstall started"));
    Leftovers leftovers(log);
    RemoveHalfWrittenFiles(product, log);
    StopService(product, log);
    WithdrawService(product, leftovers, log);
    RemoveKernelHooksAndModules(product, leftovers);
    const bool headersBack = RestoreKernelConfigHeaders(product, log);
    const bool restored = RestoreBackups(product, (plan.Platform & PlatformX86_64) != 0, log);
    RemoveDriver(product, restored);
    RemoveLinksIntoProduct(product, leftovers);
    RemoveUdevRules(leftovers, log);
    log.Write(wxT("PreInstall finished"));
    return {restored && headersBack, leftovers.None()};
}
