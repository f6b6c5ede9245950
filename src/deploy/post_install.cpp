// The post-installation phase: the uninstaller, catalogs and OEM file, the service control
// script, the CAPI headers, libraries and tool links with the system's own files moved into the
// backup tree, the udev rules, and the driver build with registration and start.
#include "deploy/post_install.h"

#include <wx/filefn.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "branding/oem_info.h"
#include "core/backup_reach.h"
#include "core/exec.h"
#include "core/installation_files.h"
#include "core/installation_layout.h"
#include "core/payload_format.h"
#include "core/setup_log.h"
#include "core/source_dir.h"
#include "core/working_directory_guard.h"
#include "deploy/build_driver.h"
#include "deploy/kept_entry.h"
#include "deploy/register_service.h"
#include "deploy/templates.h"
#include "os/entry_kind.h"
#include "os/file_copy.h"
#include "os/file_system.h"
#include "os/target_file.h"
#include "os/text_file.h"

namespace {

void LogNoBackup(SetupLog& log, const wxString& path) {
    log.Write(wxString::Format(wxT("Couldn't back up %s"), path));
}

// The system's own entries of a row go into the backup tree before the product's take their
// place. An entry whose backup could not be made whole stays where it is, and is logged.
std::vector<std::string> BackUp(const BackupRow& row, const wxString& product, SetupLog& log) {
    const std::vector<std::string> stayed =
        BackupFiles(row.SystemDir, product + row.BackupDir, row.Pattern, product);
    for (const std::string& path : stayed) LogNoBackup(log, ShownPath(path));
    return stayed;
}

// A link is made only where nothing is: an entry in the way is the system's, and one the backup
// left is logged there. A link that cannot be made for another reason leaves the directory as it
// was and the phase goes on; the log says so, as nothing else would.
void Link(const wxString& link, const wxString& target, SetupLog& log) {
    if (MakeSymlink(link, target)) return;
    const int reason = errno;
    if (reason == EEXIST) return;
    log.Write(wxString::Format(wxT("Couldn't link %s: %s"), link, wxSysErrorMsgStr(reason)));
}

void LinkLibraries(const RowReach& reach, const wxString& product, SetupLog& log) {
    const wxString library = product + (reach.Wide ? WideLibraryEntry : NarrowLibraryEntry);
    for (const LibraryLink& link : LibraryLinks) {
        Link(reach.Row->SystemDir + wxString(wxT("/")) + link.Name, library + link.Version, log);
    }
}

// A header that could not be copied leaves the installation without it, and the phase goes on.
// Where the system had a header of that name, the backup holds it and the machine has none in
// its place: that fails the phase, so the run does not end as a success.
bool CopyHeader(const wxString& source, const wxString& header, bool systemHad, SetupLog& log) {
    if (CopyIfExists(source, header)) return true;
    log.Write(wxT("Couldn't copy file ") + header);
    return !systemHad;
}

// A header is copied only where the backup left nothing of the system's: an entry it could not
// move (a directory, a link to one) is in the way as much as one whose move failed. A package
// without headers (no driver component, so no build directory) has nothing to put in the
// system's place, and the system's headers stay where they are.
bool InstallHeaders(const BackupRow& row, const wxString& product, SetupLog& log) {
    const wxString build = product + BuildDirEntry;
    const wxArrayString names = MatchingEntries(build, row.Pattern);
    if (names.empty()) return true;
    std::vector<bool> systemHad;
    for (const wxString& name : names) {
        systemHad.push_back(EntryExists(row.SystemDir + wxString(wxT("/")) + name));
    }
    const std::vector<std::string> stayed = BackUp(row, product, log);
    bool ok = stayed.empty();
    for (size_t i = 0; i < names.size(); ++i) {
        const wxString header = row.SystemDir + wxString(wxT("/")) + names[i];
        if (!EntryExists(header)) {
            ok = CopyHeader(build + wxT("/") + names[i], header, systemHad[i], log) && ok;
            continue;
        }
        const bool reported =
            std::find(stayed.begin(), stayed.end(), FsPath(header)) != stayed.end();
        if (!reported) LogNoBackup(log, header);
        ok = false;
    }
    return ok;
}

// The word-size directories only where the system has them; the main one always.
bool InstallLibraries(const RowReach& reach, const wxString& product, SetupLog& log) {
    const bool machineRow = reach.Row->Kind == BackupKind::MachineLibraries;
    if (!machineRow && reach.How == Reach::Missing) return true;
    const bool ok = BackUp(*reach.Row, product, log).empty();
    LinkLibraries(reach, product, log);
    return ok;
}

// Every row is worked through whatever the earlier ones achieved. A directory that several rows
// reach (/usr/lib64 a link to lib) is worked on once, by the row that speaks for it: a second
// pass would take the links just made for the system's own files.
bool InstallSystemFiles(const wxString& product, int platform, SetupLog& log) {
    bool ok = true;
    for (const RowReach& reach : CurrentBackupReach((platform & PlatformX86_64) != 0)) {
        if (reach.How == Reach::Shared) continue;
        const bool rowOk = reach.Row->Kind == BackupKind::Headers
                               ? InstallHeaders(*reach.Row, product, log)
                               : InstallLibraries(reach, product, log);
        ok = ok && rowOk;
    }
    return ok;
}

// The tools are linked for whichever of them the copy phase installed, and only when the console
// tools were chosen: the removal before the copy leaves an earlier installation's payload in the
// product directory, its tools among it.
void LinkTools(const wxString& product, int components, SetupLog& log) {
    if (!(components & ComponentConsoleTools)) return;
    for (const wxChar* name : ToolNames) {
        const wxString tool = product + wxT("/") + name;
        if (wxFileExists(tool)) Link(ToolLink(name), tool, log);
    }
}

// Without a rules directory there is nothing to write and nothing to reload. Rules somebody
// else put at the path (a file without the installation's first rule, a link, a FIFO) stay.
void WriteUdevRules(SetupLog& log) {
    const wxString path = UdevRulesPath();
    if (!wxDirExists(wxPathOnly(path))) return;
    if (KeepsSomebodyElses(path, IsInstalledUdevRules, log)) return;
    if (!ReplaceFileAtomically(path, UdevRules)) {
        log.Write(wxT("Couldn't write file ") + path);
        return;
    }
    // The rules apply at the next device event all the same.
    Exec(UdevReloadCommand, log);
}

// Root later runs the uninstaller and reads the catalogs and the OEM file, so they never keep the
// write bits a package medium may have given everyone.
constexpr int UninstallerMode = 0755;
constexpr int PackageDataMode = 0644;

// The package's data files are copied whenever they are there; one that could not be copied
// leaves the installation without it and the phase goes on.
void CopyPackageData(const wxString& source, const wxString& destination) {
    static_cast<void>(CopyIfExists(source, destination, PackageDataMode));
}

// The uninstaller is what takes the installation back out: without it whole, or with an earlier
// installation's left in its place, the installation failed. It is the package's setup and
// nothing else: the -p path may be the user's, naming any file of the package directory, and the
// running program may be the launcher's private copy for one processor.
bool CopyUninstaller(const wxString& product, SetupLog& log) {
    const wxString source = SourcePath(InstallerFileName);
    const wxString uninstaller = product + UninstallerEntry;
    const CopyResult result = CopyRegularFile(source, uninstaller, UninstallerMode);
    if (result == CopyResult::Copied) return true;
    if (result == CopyResult::SourceMissing) log.Write(wxT("Couldn't find file ") + source);
    log.Write(wxT("Couldn't copy file ") + uninstaller);
    return false;
}

// A catalog or the OEM file that could not be copied (its directory may not exist) only costs
// the uninstaller its texts and title; the copy says why on standard error.
bool CopyPackageFiles(const wxString& product, const wxString& oemDir, SetupLog& log) {
    const bool uninstallerCopied = CopyUninstaller(product, log);
    for (const wxChar* language : CatalogLanguages) {
        // Only into a catalog directory of the product's own, never through a link there.
        const wxString dir = product + wxT("/") + language;
        if (IsRealDirectoryBelow(product, dir)) {
            CopyPackageData(SourcePath(language, CatalogFileName),
                            dir + wxT("/") + CatalogFileName);
        }
    }
    CopyPackageData(OemInfoPath(oemDir), product + OemInfoEntry);
    return uninstallerCopied;
}

}  // namespace

PostInstallResult PostInstall(const RunPlan& plan, SetupLog& log) {
    log.Write(wxT("PostInstall started"));
    const wxString& product = plan.ProductDir;

    const bool uninstallerCopied = CopyPackageFiles(product, plan.OemDir, log);
    bool ok =
        CreateScript(product + ServiceControlScriptEntry, ServiceControlScript, product, &log);
    ok = uninstallerCopied && ok;
    ok = InstallSystemFiles(product, plan.Platform, log) && ok;
    LinkTools(product, plan.Components, log);
    WriteUdevRules(log);

    bool started = false;
    if (plan.Components & ComponentDriver) {
        // The build changes into the build directory, and the registration runs there too.
        WorkingDirectoryGuard workingDir(log);
        const DriverBuild build = BuildDriver(plan, log);
        ok = ok && build == DriverBuild::Built;
        if (build != DriverBuild::Failed) started = RegisterService(plan, log);
    }

    log.Write(wxT("PostInstall finished"));
    return {ok, started};
}
