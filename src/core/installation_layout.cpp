// The installation's layout as data: every path an installation makes, and those earlier
// installations made.
#include "core/installation_layout.h"

#include <algorithm>
#include <cstring>

namespace {

// Constant tables hold path parts, and small functions join them with the short name, or with a
// directory, tool name or kernel release from the caller, into paths, commands and guard lines.
// Functions returning Artefact lists tag each path with the age of its row, and PathsOf or
// AllPaths reduces such a list to plain paths. Nothing here touches the file system or keeps state
// between calls. Results follow table order, so moving a row changes the order callers work in.
const wxChar ShortName[] = wxT("telvar");
const wxChar ProductParent[] = wxT("/usr/lib/");

// Links by name and the run levels they stand in; deployment makes a link only in the levels
// listed last, the others only earlier installations made.
struct RcLinkRow {
    const wxChar* Name;
    const char* Levels;
    const char* CurrentLevels;
};
const char AllRunLevels[] = "0123456";
// The level strings are defined further down; the header declares them extern, and an array's
// address is a constant, so start-up order does not matter here.
const RcLinkRow RcLinkTable[] = {
    {wxT("K08"), AllRunLevels, ""},
    {wxT("K21"), AllRunLevels, ServiceStopLevels},
    {wxT("S19"), ServiceStartLevels, ServiceStartLevels},
};

struct PathRow {
    const wxChar* Dir;
    const wxChar* Name;  // null: the short name
    Age Made;
};
// Filtered to the current age this leaves /etc/init.d/telvar, then /etc/rc.d/telvar, so the order
// of the last two rows sets the preference.
const PathRow InitScriptTable[] = {
    {wxT("/etc/rc.d/"), wxT("telsvc.rc"), Age::Legacy},
    {wxT("/etc/init.d/"), wxT("telsvc.rc"), Age::Legacy},
    {wxT("/etc/init.d/"), nullptr, Age::Current},
    {wxT("/etc/rc.d/"), nullptr, Age::Current},
};

struct ToolDirRow {
    const wxChar* Dir;
    Age Made;
};
// Debian's run-parts takes only names without a dot; kernel-install only names ending in
// ".install".
struct KernelHookRow {
    KernelHook Hook;
    const wxChar* Dir;
    const wxChar* Prefix;
    const wxChar* Suffix;
};
// KernelHookPath looks a hook up by the first column, so a new KernelHook value needs a row here
// or its path comes back empty.
const KernelHookRow KernelHookTable[] = {
    {KernelHook::Installed, wxT("/etc/kernel/postinst.d/"), wxT(""), wxT("")},
    {KernelHook::HeadersInstalled, wxT("/etc/kernel/header_postinst.d/"), wxT(""), wxT("")},
    {KernelHook::Removed, wxT("/etc/kernel/postrm.d/"), wxT(""), wxT("")},
    {KernelHook::Plugin, wxT("/etc/kernel/install.d/"), wxT("50-"), wxT(".install")},
};

// ASCII only, with no slash, blank or shell metacharacter. The dot and the hyphen are allowed here
// but restricted by position in IsKernelRelease.
const wxChar KernelReleaseCharacters[] =
    wxT("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._+~-");
const wxChar ModuleFileName[] = wxT("telmod.o");

// ToolLink stops at the first current row while ToolLinks lists every row, so a second current
// directory would be listed but never returned by ToolLink.
const ToolDirRow ToolDirs[] = {
    {wxT("/usr/local/bin/"), Age::Legacy},
    {wxT("/usr/bin/"), Age::Current},
};

}  // namespace

const wxChar InstallerFileName[] = wxT("setup");
const wxChar PayloadFileName[] = wxT("data.zip");
const wxChar OemInfoFileName[] = wxT("oeminfo.dat");
const wxChar CatalogFileName[] = wxT("setup.mo");

// Entries start with a slash because ProductDirectory ends without one.
const wxChar ServiceControlScriptEntry[] = wxT("/telsvc.rc");
const wxChar UninstallerEntry[] = wxT("/uninstall");
const wxChar OemInfoEntry[] = wxT("/oeminfo.dat");
const wxChar BuildDirEntry[] = wxT("/build");
const wxChar DriverDirEntry[] = wxT("/driver");
const wxChar MakefileEntry[] = wxT("/build/Makefile");
const wxChar ModuleBuildScriptEntry[] = wxT("/telmod-build");
const wxChar BuiltModuleEntry[] = wxT("/driver/telmod.o");
const wxChar BackupTreeEntry[] = wxT("/backup");
const wxChar KernelHeaderBackupEntry[] = wxT("/kernel-backup");
const wxChar KernelHeaderInstalledSuffix[] = wxT(".installed");
const wxChar PartialNamesEntry[] = wxT("/.temporary-names");
const wxChar LegacyLibraryLinkEntry[] = wxT("/libcapi20.so");
const wxChar* const CatalogLanguages[2] = {wxT("de"), wxT("en")};

// The trailing dot lets a version be appended directly: "/libcapi20.so." and "2" give
// "/libcapi20.so.2".
const wxChar NarrowLibraryEntry[] = wxT("/libcapi20.so.");
const wxChar WideLibraryEntry[] = wxT("/libcapi20_64.so.");
const LibraryLink LibraryLinks[3] = {
    {wxT("libcapi20.so"), wxT("2")},
    {wxT("libcapi20.so.2"), wxT("2")},
    {wxT("libcapi20.so.3"), wxT("3")},
};

const wxChar* const DriverBuildFiles[3] = {wxT("linux.c"), wxT("linux.h"), wxT("telmodbase.o")};

// The two legacy rows share one backup directory, so only their patterns tell libraries from
// headers there.
const BackupRow BackupTable[6] = {
    {wxT("/usr/include"), wxT("/backup/include"), wxT("capi*.h"), BackupKind::Headers,
     Age::Current},
    {wxT("/usr/lib32"), wxT("/backup/lib32"), wxT("libcapi*"), BackupKind::NarrowLibraries,
     Age::Current},
    {wxT("/usr/lib64"), wxT("/backup/lib64"), wxT("libcapi*"), BackupKind::WideLibraries,
     Age::Current},
    {wxT("/usr/lib"), wxT("/backup/lib"), wxT("libcapi*"), BackupKind::MachineLibraries,
     Age::Current},
    // Older installations kept their backups directly in the backup tree.
    {wxT("/usr/lib"), wxT("/backup"), wxT("libcapi*"), BackupKind::MachineLibraries, Age::Legacy},
    {wxT("/usr/include"), wxT("/backup"), wxT("capi*.h"), BackupKind::Headers, Age::Legacy},
};

const wxChar* const ToolNames[2] = {wxT("telconf"), wxT("telwatch")};

// Together the two strings name each level from 0 to 6 exactly once. RcLinkTable uses both, so a
// level moved between them changes which links count as current.
const char ServiceStartLevels[] = "235";
const char ServiceStopLevels[] = "0146";
const wxChar RcLinkProbeDir[] = wxT("/etc/rc0.d");

const wxChar InittabPath[] = wxT("/etc/inittab");
// Prefix and pattern must stay in step: "cp:0123456S:wait:/etc/init.d/telvar" has to match, with
// "/etc/init.d/telvar" as the first group.
const wxChar InittabEntryPrefix[] = wxT("cp:0123456S:wait:");
const wxChar InittabEntryPattern[] = wxT("^cp:[0-9S]*:wait:(.*)$");

const wxChar UdevReloadCommand[] = wxT("udevcontrol reload_rules");

// The leading blank separates the argument from the script path it is appended to.
const wxChar ServiceStartArgument[] = wxT(" start");
const wxChar ServiceStopArgument[] = wxT(" stop");

const KernelConfigHeader KernelConfigHeaders[2] = {
    {wxT("/boot/vmlinuz.autoconf.h"), wxT("/linux/autoconf.h")},
    {wxT("/boot/vmlinuz.version.h"), wxT("/linux/version.h")},
};

const wxChar* const RunLockDirs[2] = {wxT("/run"), wxT("/var/run")};

wxString ProductShortName() {
    return ShortName;
}

wxString ProductDirectory() {
    // One side must be a wxString first, since two character arrays cannot be added.
    return wxString(ProductParent) + ShortName;
}

std::vector<wxString> LibraryVersions() {
    std::vector<wxString> versions;
    for (const LibraryLink& link : LibraryLinks) {
        // This compares text, not pointers, so the versions 2, 2, 3 of LibraryLinks give 2, 3.
        if (std::find(versions.begin(), versions.end(), link.Version) == versions.end())
            versions.push_back(link.Version);
    }
    return versions;
}

std::vector<Artefact> ToolLinks() {
    std::vector<Artefact> links;
    for (const ToolDirRow& dir : ToolDirs) {
        for (const wxChar* name : ToolNames) links.push_back({wxString(dir.Dir) + name, dir.Made});
    }
    return links;
}

wxString ToolLink(const wxString& toolName) {
    for (const ToolDirRow& dir : ToolDirs) {
        if (dir.Made == Age::Current) return dir.Dir + toolName;
    }
    return wxString();
}

wxString KernelHeadersDir(const wxString& kernelRelease) {
    return wxT("/lib/modules/") + kernelRelease + wxT("/build/include");
}

bool IsKernelRelease(const wxString& release) {
    if (release.empty() || release.StartsWith(wxT(".")) || release.StartsWith(wxT("-"))) {
        return false;
    }
    // Refused even without a slash, so "6.1..0" fails while the single dots of "6.1.0" pass.
    if (release.Contains(wxT(".."))) return false;
    const wxString allowed(KernelReleaseCharacters);
    // all_of is true for an empty string, which is why the empty release is turned away first.
    return std::all_of(release.begin(), release.end(),
                       [&allowed](wxUniChar c) { return allowed.Find(c) != wxNOT_FOUND; });
}

wxString ReleaseModuleDirEntry(const wxString& kernelRelease) {
    return wxString(DriverDirEntry) + wxT("/") + kernelRelease;
}

wxString ReleaseModuleEntry(const wxString& kernelRelease) {
    return ReleaseModuleDirEntry(kernelRelease) + wxT("/") + ModuleFileName;
}

wxString KernelHookPath(KernelHook hook) {
    for (const KernelHookRow& row : KernelHookTable) {
        // The parentheses join the prefix to a wxString first; from left to right, two pointers
        // would be added, which does not compile. Plugin gives
        // "/etc/kernel/install.d/50-telvar.install".
        if (row.Hook == hook) return row.Dir + (row.Prefix + ProductShortName()) + row.Suffix;
    }
    return wxString();
}

// In the hook this line also ends the script with success once the build script is gone.
// Recognition depends on the exact text, so a changed wording would no longer match hooks already
// installed.
wxString KernelHookGuardLine(const wxString& productDir) {
    return wxT("[ -x ") + productDir + ModuleBuildScriptEntry + wxT(" ] || exit 0");
}

std::vector<Artefact> KernelHooks() {
    std::vector<Artefact> hooks;
    for (const KernelHookRow& row : KernelHookTable) {
        hooks.push_back({KernelHookPath(row.Hook), Age::Current});
    }
    return hooks;
}

wxString SystemdUnitPath() {
    return wxT("/etc/systemd/system/") + ProductShortName() + wxT(".service");
}

wxString SystemdUnitGuardLine(const wxString& productDir) {
    return wxT("ExecStart=") + productDir + ServiceControlScriptEntry + wxT(" start");
}

std::vector<Artefact> InitScripts() {
    std::vector<Artefact> scripts;
    for (const PathRow& row : InitScriptTable) {
        // A null name selects the short name, and the explicit wxString gives both branches one
        // type.
        scripts.push_back(
            {row.Dir + (row.Name ? wxString(row.Name) : ProductShortName()), row.Made});
    }
    return scripts;
}

std::vector<wxString> ServiceScriptGuardLines(const wxString& productDir) {
    // The tab and the blanks, two of them after "stop)", belong to the text looked for in
    // installed scripts.
    return {wxT("\tYN) ") + productDir + ServiceControlScriptEntry + wxT(" start;;"),
            wxT("\tstop)  ") + productDir + wxT("/telctl -u -q")};
}

// K08 gives seven legacy links, K21 four current (0, 1, 4, 6) and three legacy, S19 three current:
// 17 in all.
std::vector<Artefact> RcLinks() {
    std::vector<Artefact> links;
    for (const RcLinkRow& row : RcLinkTable) {
        for (const char* level = row.Levels; *level; ++level) {
            // The loop ends before the terminator, which strchr would otherwise find in any
            // string, even the empty one of K08.
            const Age made = std::strchr(row.CurrentLevels, *level) ? Age::Current : Age::Legacy;
            links.push_back(
                {wxString::Format(wxT("/etc/rc%c.d/%s%s"), *level, row.Name, ShortName), made});
        }
    }
    return links;
}

wxString SystemdEnableCommand() {
    // systemctl adds ".service" itself, so the bare name means the unit at SystemdUnitPath.
    return wxT("systemctl enable ") + ProductShortName();
}

wxString SystemdDisableCommand() {
    return wxT("systemctl disable ") + ProductShortName();
}

wxString InsservCommand() {
    // insserv takes a script's name in /etc/init.d, so this must equal the file name of the
    // current init script.
    return wxT("insserv ") + ProductShortName();
}

wxString InsservRemoveCommand() {
    return wxT("insserv -r ") + ProductShortName();
}

wxString UpdateRcDefaultsCommand() {
    return wxT("update-rc.d ") + ProductShortName() + wxT(" defaults");
}

wxString UpdateRcRemoveCommand() {
    return wxT("update-rc.d ") + ProductShortName() + wxT(" remove");
}

// The run of blanks after the first comma is part of the line that identifies the file.
const char UdevRulesGuardLine[] =
    "KERNEL==\"capi\",    NAME=\"capi20\", GROUP=\"uucp\", MODE=\"0660\"";

wxString UdevRulesPath() {
    // udev reads rules files in order of their names, so the number decides the file's place among
    // the others.
    return wxT("/etc/udev/rules.d/10-") + ProductShortName() + wxT(".rules");
}

wxString RunLockName() {
    // The leading slash lets the name follow a RunLockDirs entry directly, as in
    // "/run/telvar.lock".
    return wxT("/") + ProductShortName() + wxT(".lock");
}

wxString ConfigurationFilePath() {
    return wxT("/etc/.") + ProductShortName() + wxT(".config");
}

std::vector<wxString> PathsOf(const std::vector<Artefact>& rows, Age age) {
    std::vector<wxString> paths;
    for (const Artefact& row : rows) {
        if (row.Made == age) paths.push_back(row.Path);
    }
    return paths;
}

std::vector<wxString> AllPaths(const std::vector<Artefact>& rows) {
    std::vector<wxString> paths;
    for (const Artefact& row : rows) paths.push_back(row.Path);
    return paths;
}
