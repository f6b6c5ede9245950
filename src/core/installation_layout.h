// What an installation puts where: the product directory with its fixed entries, and every
// artefact outside the payload that deployment makes and removal takes away again.
#pragma once

#include <wx/string.h>

#include <vector>

// Current artefacts are made by this deployment; legacy ones were made by earlier installations
// and are only ever taken away.
enum class Age { Current, Legacy };

struct Artefact {
    wxString Path;
    Age Made;
};

// A system directory whose CAPI entries go into the backup tree before the product's take their
// place. The backup directory is relative to the product directory.
enum class BackupKind { Headers, NarrowLibraries, WideLibraries, MachineLibraries };
struct BackupRow {
    const wxChar* SystemDir;
    const wxChar* BackupDir;
    const wxChar* Pattern;
    BackupKind Kind;
    Age Made;
};

// A name every library directory gets, linked to the product's library of that major version.
struct LibraryLink {
    const wxChar* Name;
    const wxChar* Version;
};

// The product's short name: the service, the product directory and every file named after it.
wxString ProductShortName();

// "/usr/lib/" followed by the short name; nothing changes it.
wxString ProductDirectory();

// Names of files the installer takes from its package directory.
extern const wxChar InstallerFileName[];
extern const wxChar PayloadFileName[];
extern const wxChar OemInfoFileName[];
extern const wxChar CatalogFileName[];

// Entries of the product directory, each appended to it as it stands.
extern const wxChar ServiceControlScriptEntry[];
extern const wxChar UninstallerEntry[];
extern const wxChar OemInfoEntry[];
extern const wxChar BuildDirEntry[];
extern const wxChar DriverDirEntry[];
extern const wxChar MakefileEntry[];
// The script that builds and removes the driver module per kernel release.
extern const wxChar ModuleBuildScriptEntry[];
// Where both Makefiles leave the module; the installation then keeps it for its release.
extern const wxChar BuiltModuleEntry[];
extern const wxChar BackupTreeEntry[];
// The kernel trees' own configuration headers that the module build replaced, one directory per
// release.
extern const wxChar KernelHeaderBackupEntry[];
// Beside a kept header, the copy of what the module build wrote in its place.
extern const wxChar KernelHeaderInstalledSuffix[];
extern const wxChar LegacyLibraryLinkEntry[];
// The record of every temporary name a run made while writing a file, so that the next run
// removes what a killed one left half-written, and nothing else.
extern const wxChar PartialNamesEntry[];
// The catalog directories' names, "de" and "en"; entry N is P + "/" + name.
extern const wxChar* const CatalogLanguages[2];

// The product's libraries that the links lead to, followed by a major version.
extern const wxChar NarrowLibraryEntry[];
extern const wxChar WideLibraryEntry[];
extern const LibraryLink LibraryLinks[3];
// The major versions the links lead to, each once, in the order of the links.
std::vector<wxString> LibraryVersions();

// What the module build needs in the build directory besides the Makefile: the driver's source
// and the prebuilt object both Makefiles link with.
extern const wxChar* const DriverBuildFiles[3];

// The CAPI entries moved into the backup tree, in the order deployment moves them; removal puts
// every row back, the legacy ones first.
extern const BackupRow BackupTable[6];

// The console tools in the product directory, and the directories their links lie in.
extern const wxChar* const ToolNames[2];
std::vector<Artefact> ToolLinks();
// Where deployment links the tool name to.
wxString ToolLink(const wxString& toolName);

wxString SystemdUnitPath();
// The unit's start of the service, by which the installation knows its unit.
wxString SystemdUnitGuardLine(const wxString& productDir);

// The running kernel's build headers, which the checks look for and the module build completes.
wxString KernelHeadersDir(const wxString& kernelRelease);

// A kernel release as the kernel packages name it, safe as one path component and one argument:
// not empty, no "/", no "..", no leading "." or "-", only the characters releases are made of.
bool IsKernelRelease(const wxString& release);
// The directory of the module built for a release, and the module in it; both relative to the
// product directory. Only for a release IsKernelRelease accepts.
wxString ReleaseModuleDirEntry(const wxString& kernelRelease);
wxString ReleaseModuleEntry(const wxString& kernelRelease);

// The hooks the distributions' kernel packages run: Debian's after a kernel is installed, after
// its headers are (they may come after the kernel) and after one is removed, and the
// kernel-install plugin of the others.
enum class KernelHook { Installed, HeadersInstalled, Removed, Plugin };
wxString KernelHookPath(KernelHook hook);
std::vector<Artefact> KernelHooks();
// A line every hook any version of the installation wrote holds: it names the product's module
// build script, so the removal knows a hook of the product from somebody else's by it.
wxString KernelHookGuardLine(const wxString& productDir);

// In the order deployment tries them; the first one it can write is the init script.
std::vector<Artefact> InitScripts();
// Lines that name the product's own files in the installation's service scripts: the init
// script's start of the driver, and the service control script's stop of the control tool. The
// removal takes a file at an init script's name for the product's only when it holds one of them.
std::vector<wxString> ServiceScriptGuardLines(const wxString& productDir);

// Links to the init script: stop links (K21) where its header asks for a stop, start links
// (S19) where it asks for a start, and the stop links of earlier installations.
std::vector<Artefact> RcLinks();
// The run levels the service runs in and those it is stopped in, as digits; the init script's
// header and its test of the run level name the same ones.
extern const char ServiceStartLevels[];
extern const char ServiceStopLevels[];
// The run-level directory deployment looks for before it makes the links.
extern const wxChar RcLinkProbeDir[];

extern const wxChar InittabPath[];
// The entry is the prefix followed by the init script's path. The pattern finds a line of that
// form with any run levels, its first group the process, which is the service's only when it is
// one of the init scripts' paths.
extern const wxChar InittabEntryPrefix[];
extern const wxChar InittabEntryPattern[];

wxString UdevRulesPath();
// The first of the device rules the installation writes; the removal knows its file by it.
extern const char UdevRulesGuardLine[];
extern const wxChar UdevReloadCommand[];

// The commands that register the service with the machine's start-up mechanism and take it away
// again, each naming the service by the short name.
wxString SystemdEnableCommand();
wxString SystemdDisableCommand();
wxString InsservCommand();
// insserv links the script under sequence numbers of its own, which only it knows to take back.
wxString InsservRemoveCommand();
wxString UpdateRcDefaultsCommand();
wxString UpdateRcRemoveCommand();
// The service control script's arguments, after its path.
extern const wxChar ServiceStartArgument[];
extern const wxChar ServiceStopArgument[];

// Configuration headers some distributions keep beside the kernel; the driver build copies each
// over its name below the kernel's include directory.
struct KernelConfigHeader {
    const wxChar* BootPath;
    const wxChar* IncludeName;
};
extern const KernelConfigHeader KernelConfigHeaders[2];

// The run lock: the first of these directories that exists holds the short name with ".lock".
extern const wxChar* const RunLockDirs[2];
wxString RunLockName();

// "/etc/." followed by the short name and ".config"; only the uninstall takes it away.
wxString ConfigurationFilePath();

// The paths of rows of the given age, in table order.
std::vector<wxString> PathsOf(const std::vector<Artefact>& rows, Age age);
std::vector<wxString> AllPaths(const std::vector<Artefact>& rows);
