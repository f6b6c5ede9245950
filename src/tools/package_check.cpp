// Checking a package directory: its files, its checksums, a payload that reads whole, entries that
// no installation selects, and per platform and component choice the files that the copy and the
// post-installation links need.
#include "tools/package_check.h"

#include <sys/stat.h>
#include <unistd.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "core/installation_layout.h"
#include "core/message_catalog.h"
#include "core/payload_format.h"
#include "os/file_head.h"
#include "payload/bit_ranges.h"
#include "payload/payload_archive.h"
#include "payload/payload_listing.h"
#include "tools/checksums.h"
#include "tools/launcher_image.h"
#include "tools/package_files.h"
#include "tools/package_writer.h"
#include "tools/program_image.h"
#include "tools/tool_output.h"

namespace {

// Far more than a list of the package's files takes.
constexpr size_t ChecksumsSizeLimit = 1024 * 1024;

// What the installer does with an entry it cannot write as a file.
const char RefusedBeforeAnyChange[] =
    "the installer refuses the payload before it changes anything";

// The machines CheckSystem can report: one processor, at most one toolkit.
struct Platform {
    int Bits;
    const char* Name;
};
const Platform Platforms[] = {
    {PlatformI386, "i386"},
    {PlatformI386 | PlatformGtk1, "i386+GTK1.2"},
    {PlatformI386 | PlatformGtk2, "i386+GTK2"},
    {PlatformX86_64, "x86_64"},
    {PlatformX86_64 | PlatformGtk1, "x86_64+GTK1.2"},
    {PlatformX86_64 | PlatformGtk2, "x86_64+GTK2"},
};

// Each component alone: a choice of several selects at least what each of them selects.
struct Choice {
    int Bits;
    const char* Name;
};
const Choice Choices[] = {
    {ComponentDriver, "driver"},
    {ComponentConsoleTools, "console tools"},
    {ComponentGuiTools, "graphical tools"},
};

const uint32_t CatalogMagic = 0x950412de;

// Enough of the installer to hold its ELF header and program header table.
constexpr size_t ProgramHeadSize = 64 * 1024;

// Where the package's installer starts: a static program, or a launcher carrying one per
// architecture.
struct InstallerFacts {
    bool IsProgram = false;  // an ELF program or a launcher
    bool IsStatic = false;   // nothing it runs needs the dynamic loader
    bool OnI386 = false, OnX86_64 = false;
};

using Findings = std::vector<wxString>;

class PackageCheck {
  public:
    PackageCheck(const wxString& dir, bool allowWorkingDirectory)
        : Dir(dir), AllowWorkingDirectory(allowWorkingDirectory) {}

    Findings Run();

  private:
    void CheckFiles();
    void CheckFile(const wxString& name);
    void CheckInstaller(const wxString& path, mode_t mode);
    void ReadInstaller(const wxString& path);
    void CheckOemInfo();
    void CheckCatalog(const wxString& path, const wxString& name);
    void CheckChecksums();
    bool ReadPayload();
    void CheckPayloadReadsWhole();
    void CheckEntries();
    void CheckSelection(const Platform& platform, const Choice& choice);
    void CheckInstallerStarts();
    bool Serves(int processor) const;
    void Lack(const Platform& platform, const Choice& choice, const wxString& what);
    bool Present(const wxString& name) const { return Missing.count(name) == 0; }

    wxString Dir;
    bool AllowWorkingDirectory;
    Findings Found;
    std::set<wxString> Missing;  // package files that are not there or not readable
    std::vector<ListedEntry> Entries;
    InstallerFacts Installer;
};

wxString ProductPath(const wxString& name) {
    return ProductDirectory() + "/" + name;
}

// The product's build directory, where the module is built.
const wxString& BuildDirectory() {
    static const wxString dir = ProductDirectory() + BuildDirEntry;
    return dir;
}

// The headers that replace the system's: the pattern of the layout's header row.
wxString HeaderPattern() {
    for (const BackupRow& row : BackupTable) {
        if (row.Made == Age::Current && row.Kind == BackupKind::Headers) return row.Pattern;
    }
    return wxString();
}

wxString BuildPath(const wxString& name) {
    return BuildDirectory() + "/" + name;
}

// The product directory's own entries, by path, each with why no payload file may be there: the
// directories the installation keeps, the record of temporary names, and the files the installer
// writes itself.
const std::map<wxString, wxString>& ProductEntries() {
    static const std::map<wxString, wxString> entries = [] {
        const wxString product = ProductDirectory();
        const wxString directory =
            "where the installation needs a directory of its own; the installation fails on it";
        std::map<wxString, wxString> found;
        for (const wxString& dir : PayloadTargetDirs(product))
            if (!dir.empty() && dir != product) found[dir] = directory;
        for (const wxChar* entry : {DriverDirEntry, BackupTreeEntry, KernelHeaderBackupEntry})
            found[product + entry] = directory;
        found[product + PartialNamesEntry] =
            wxString("the installer's record of temporary names; ") + RefusedBeforeAnyChange;
        const wxString own = "where the installer writes a file of its own over it";
        for (const wxChar* entry : {UninstallerEntry, OemInfoEntry, ServiceControlScriptEntry,
                                    ModuleBuildScriptEntry, MakefileEntry})
            found[product + entry] = own;
        for (const wxChar* language : CatalogLanguages)
            found[product + "/" + language + "/" + CatalogFileName] = own;
        return found;
    }();
    return entries;
}

bool HasControlCharacter(const wxString& name) {
    for (wxUniChar c : name)
        if (c.GetValue() < 0x20 || c.GetValue() == 0x7f) return true;
    return false;
}

std::string ReadHead(const wxString& path, size_t count) {
    std::ifstream in(path.fn_str(), std::ios::binary);
    std::string head(count, '\0');
    in.read(&head[0], count);
    head.resize(in.gcount());
    return head;
}

std::string ReadWhole(const wxString& path) {
    std::ifstream in(path.fn_str(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool IsCatalog(const std::string& head) {
    if (head.size() < 4) return false;
    uint32_t magic;
    memcpy(&magic, head.data(), 4);
    return magic == CatalogMagic || __builtin_bswap32(magic) == CatalogMagic;
}

Findings PackageCheck::Run() {
    CheckFiles();
    CheckChecksums();
    if (Present(PayloadName) && ReadPayload()) {
        CheckPayloadReadsWhole();
        CheckEntries();
        for (const Platform& platform : Platforms)
            for (const Choice& choice : Choices) CheckSelection(platform, choice);
        if (Installer.IsProgram) CheckInstallerStarts();
    }
    return Found;
}

void PackageCheck::CheckFiles() {
    for (const wxString& name : PackageFiles()) CheckFile(name);
    if (Present(OemInfoName)) CheckOemInfo();
}

void PackageCheck::CheckFile(const wxString& name) {
    const wxString path = Dir + "/" + name;
    const wxScopedCharBuffer file = path.fn_str();
    struct stat info;
    wxString fault;
    if (stat(file, &info) != 0)
        fault = errno == ENOENT ? wxString::Format("%s missing", name)
                                : wxString::Format("%s: %s", name, strerror(errno));
    else if (!S_ISREG(info.st_mode))
        fault = wxString::Format("%s is not a regular file", name);
    else if (access(file, R_OK) != 0)
        fault = wxString::Format("%s: %s", name, strerror(errno));
    if (!fault.empty()) {
        Missing.insert(name);
        Found.push_back(fault);
        return;
    }
    if (wxString(name) == InstallerName)
        CheckInstaller(path, info.st_mode);
    else if (wxString(name).EndsWith(".mo"))
        CheckCatalog(path, name);
}

// The installer takes a catalog that is cut short or damaged for a missing one.
void PackageCheck::CheckCatalog(const wxString& path, const wxString& name) {
    const std::string bytes = ReadWhole(path);
    if (!IsCatalog(bytes))
        Found.push_back(wxString::Format("%s is not a message catalog", name));
    else if (!IsWholeCatalog(bytes))
        Found.push_back(
            wxString::Format("%s is damaged (its tables or texts reach past its end); "
                             "the installer shows its German texts instead",
                             name));
    else if (!KeepsItsFormats(bytes))
        Found.push_back(
            wxString::Format("%s has a translation that does not keep the formatting "
                             "codes of its original; the installer shows its German "
                             "texts instead",
                             name));
}

// A launcher's table is checked against its file; each of its programs must be static.
void PackageCheck::ReadInstaller(const wxString& path) {
    const ProgramImage image = ReadProgramImage(ReadHead(path, ProgramHeadSize));
    if (image.IsElf) {
        Installer = {true, IsStaticProgram(image), StartsOnI386(image), StartsOnX86_64(image)};
        return;
    }
    const LauncherImage launcher = ReadLauncherImage(ReadWhole(path));
    if (!launcher.IsLauncher) return;
    Installer.IsProgram = true;
    Installer.IsStatic = true;
    for (const std::string& fault : launcher.Faults) Found.push_back("setup: " + fault);
    for (const LauncherProgram& program : launcher.Programs) {
        if (!program.Image.IsElf)
            Found.push_back(
                wxString::Format("setup: the %s program is not a program", program.Architecture));
        else if (!LauncherStartsOn(launcher, program.Architecture))
            Found.push_back(wxString::Format("setup: the %s program is code for another machine",
                                             program.Architecture));
        Installer.IsStatic &= IsStaticProgram(program.Image) || !program.Image.IsElf;
    }
    Installer.OnI386 = LauncherStartsOn(launcher, "i386");
    Installer.OnX86_64 = LauncherStartsOn(launcher, "x86_64");
}

// The package is carried to machines that have none of the build machine's libraries.
void PackageCheck::CheckInstaller(const wxString& path, mode_t mode) {
    ReadInstaller(path);
    if (!(mode & 0111))
        Found.push_back("setup is not executable");
    else if (!Installer.IsProgram)
        Found.push_back("setup is not a program");
    else if (!Installer.IsStatic)
        Found.push_back(
            "setup is not a static program: it needs the dynamic loader and shared libraries, "
            "which the machines the package is for may lack");
}

// The installer reads the title as a configuration file; without one it shows its own.
void PackageCheck::CheckOemInfo() {
    wxLogNull quiet;
    const wxString path = wxFileName(Dir + "/" + OemInfoName).GetAbsolutePath();
    wxFileConfig config(wxEmptyString, wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE,
                        wxConvAuto());
    if (!config.HasEntry("/OEM/AppTitle")) {
        Found.push_back(
            "oeminfo.dat has no AppTitle in [OEM]; the installer would show its "
            "built-in title");
        return;
    }
    // The title as written: the reader's expansion of variables is one of the changes looked for.
    config.SetExpandEnvVars(false);
    const wxString fault = TitleFault(config.Read("/OEM/AppTitle", wxString()));
    if (!fault.empty()) Found.push_back("oeminfo.dat: " + fault);
}

void PackageCheck::CheckChecksums() {
    const wxString path = Dir + "/" + ChecksumsName;
    std::string text;
    if (!ReadFileHead(path, ChecksumsSizeLimit + 1, text)) {
        Found.push_back(wxString::Format(
            errno == EINVAL ? "%s is not a regular file" : "%s missing", ChecksumsName));
        return;
    }
    if (text.size() > ChecksumsSizeLimit) {
        Found.push_back(
            wxString::Format("%s is larger than any list of a package's files", ChecksumsName));
        return;
    }
    std::set<wxString> covered;
    for (const ChecksumLine& line : ParseChecksums(text)) {
        if (line.Digest.empty()) {
            Found.push_back(
                wxString::Format("%s:%d: not a checksum line", ChecksumsName, line.Line));
            continue;
        }
        if (line.Name.StartsWith("/") || line.Name.StartsWith("../") ||
            line.Name.Contains("/../")) {
            Found.push_back(wxString::Format("%s:%d: %s lies outside the package", ChecksumsName,
                                             line.Line, line.Name));
            continue;
        }
        covered.insert(line.Name);
        if (!Present(line.Name)) continue;  // reported with the package's files
        std::string digest;
        wxString error;
        if (!FileSha256(Dir + "/" + line.Name, digest, error))
            Found.push_back(wxString::Format("%s: %s: %s", ChecksumsName, line.Name, error));
        else if (digest != line.Digest)
            Found.push_back(wxString::Format("%s does not match %s", line.Name, ChecksumsName));
    }
    for (const wxString& name : PackageFiles())
        if (covered.count(name) == 0)
            Found.push_back(wxString::Format("%s does not cover %s", ChecksumsName, name));
}

bool PackageCheck::ReadPayload() {
    const wxString path = Dir + "/" + PayloadName;
    wxString error, rest;
    if (ReadPayloadListing(path, Entries, error)) return true;
    // The reason names the archive by the path it was read at; findings name it as shipped.
    Found.push_back(error.StartsWith(path, &rest) ? PayloadName + rest : error);
    return false;
}

// Every entry read, inflated and checked by the installer's own reader, as the copy reads it.
void PackageCheck::CheckPayloadReadsWhole() {
    wxLogNull quiet;  // the reader's own complaint would come without the program name
    PayloadArchive payload(Dir + "/" + PayloadName);
    while (std::unique_ptr<wxZipEntry> entry = payload.NextEntry()) {
        if (!payload.MayRead(*entry)) {
            Found.push_back(wxString::Format(
                "%s: entry %s is stored in a way the installer cannot read (another compression "
                "method than deflate, encryption, or sizes the archive cannot hold); %s",
                PayloadName, Shown(entry->GetInternalName()), RefusedBeforeAnyChange));
            continue;
        }
        if (payload.ReadData(*entry, [](const char*, size_t) { return true; }) ==
            EntryDataOutcome::Whole)
            continue;
        Found.push_back(
            wxString::Format("%s: entry %s does not read whole (its checksum or length "
                             "is wrong); a copy that reaches it fails",
                             PayloadName, Shown(entry->GetInternalName())));
    }
    if (payload.WalkBrokeOff())
        Found.push_back(wxString::Format("%s does not read to its end", PayloadName));
}

// Entries that no installation takes, or that break the copy of one that does.
void PackageCheck::CheckEntries() {
    for (const ListedEntry& entry : Entries) {
        const wxString prefix = wxString::Format("%s: entry %s", PayloadName, Shown(entry.Name));
        const PayloadEntryName& parsed = entry.Parsed;
        wxString fault;
        if (!entry.InFormat)
            fault =
                "is never installed: not in the installer's format DIR/COMPONENTS/PLATFORM/NAME";
        else if (!IsKnownDirectory(parsed.Directory))
            fault = wxString::Format("is never installed: unknown directory number %lx",
                                     parsed.Directory);
        else if (!ComponentBitsFault(parsed.Components).empty())
            fault = wxString::Format("is never installed: component bits %lx %s", parsed.Components,
                                     ComponentBitsFault(parsed.Components));
        else if (!PlatformBitsFault(parsed.Platform).empty())
            fault = wxString::Format("is never installed: platform bits %lx %s", parsed.Platform,
                                     PlatformBitsFault(parsed.Platform));
        else if (IsUndecodable(entry.Name))
            fault = wxString(
                        "has a name that is not UTF-8, which the installer reads every entry "
                        "name as; ") +
                    RefusedBeforeAnyChange;
        else if (HasControlCharacter(entry.Name))
            fault =
                "has a control character in its name, which the installer's progress line "
                "writes to the terminal as it stands";
        else if (entry.IsDir || InstallationPath(entry).empty())
            fault = wxString("names no file the installer can create; ") + RefusedBeforeAnyChange;
        else if (!IsFileType(entry.Type))
            fault = wxString::Format(
                "is stored as %s, and the installer installs only regular files; %s",
                StoredKindText(entry), RefusedBeforeAnyChange);
        else if (strlen(parsed.FileName.utf8_str()) > NAME_MAX)
            fault = wxString::Format(
                "has a file name of %zu bytes, and no file name can have more than %d; %s",
                strlen(parsed.FileName.utf8_str()), NAME_MAX, RefusedBeforeAnyChange);
        else if (ProductEntries().count(InstallationPath(entry)))
            fault = wxString::Format("is installed at %s, %s", InstallationPath(entry),
                                     ProductEntries().at(InstallationPath(entry)));
        else if (parsed.Directory == WorkingDirectoryNumber && !AllowWorkingDirectory)
            fault = "goes into the installer's working directory, which has no place in a package";
        if (!fault.empty()) Found.push_back(prefix + " " + fault);
    }
}

void PackageCheck::Lack(const Platform& platform, const Choice& choice, const wxString& what) {
    Found.push_back(wxString::Format("platform %s, %s: %s", platform.Name, choice.Name, what));
}

using TargetSet = std::set<wxString>;

// The libraries the links in /usr/lib point to (the machine's word size), and on x86_64 those
// of /usr/lib32 (32-bit); /usr/lib64 gets the same libraries as /usr/lib there.
std::vector<wxString> LibrariesLacking(const TargetSet& copied, bool wide) {
    std::vector<wxString> lacking;
    for (const wxString& version : LibraryVersions()) {
        const wxString link = wxString(NarrowLibraryEntry).Mid(1) + version;
        const wxString library =
            wxString(wide ? WideLibraryEntry : NarrowLibraryEntry).Mid(1) + version;
        if (!copied.count(ProductPath(library)))
            lacking.push_back(
                wxString::Format("%s missing (the link /usr/lib/%s would dangle)", library, link));
        if (wide && !copied.count(ProductPath(link)))
            lacking.push_back(
                wxString::Format("%s missing (the link /usr/lib32/%s would dangle)", link, link));
    }
    return lacking;
}

std::vector<wxString> HeadersLacking(const TargetSet& copied) {
    for (const wxString& path : copied)
        if (path.BeforeLast('/') == BuildDirectory() &&
            path.AfterLast('/').Matches(HeaderPattern()))
            return {};
    return {
        wxString::Format("no %s in %s (the system's CAPI headers would be moved aside with "
                         "nothing in their place)",
                         HeaderPattern(), BuildDirectory())};
}

std::vector<wxString> DriverFilesLacking(const TargetSet& copied) {
    std::vector<wxString> lacking;
    for (const wxChar* name : DriverBuildFiles)
        if (!copied.count(BuildPath(name)))
            lacking.push_back(wxString::Format("%s missing from %s (the module cannot be built)",
                                               name, BuildDirectory()));
    return lacking;
}

std::vector<wxString> ToolsLacking(const TargetSet& copied) {
    std::vector<wxString> lacking;
    for (const wxChar* name : ToolNames)
        if (!copied.count(ProductPath(name)))
            lacking.push_back(wxString::Format("%s missing (no link %s)", name, ToolLink(name)));
    return lacking;
}

// The libraries are linked and the headers replaced whatever is chosen; the driver's build files
// and the console tools only matter when those are chosen.
void PackageCheck::CheckSelection(const Platform& platform, const Choice& choice) {
    TargetSet copied;
    for (const ListedEntry& entry : Entries)
        if (!entry.IsDir && IsSelectedBy(entry, {choice.Bits, platform.Bits}))
            copied.insert(InstallationPath(entry));
    std::vector<wxString> lacking = LibrariesLacking(copied, platform.Bits & PlatformX86_64);
    for (const wxString& what : HeadersLacking(copied)) lacking.push_back(what);
    if (choice.Bits & ComponentDriver)
        for (const wxString& what : DriverFilesLacking(copied)) lacking.push_back(what);
    if (choice.Bits & ComponentConsoleTools)
        for (const wxString& what : ToolsLacking(copied)) lacking.push_back(what);
    for (const wxString& what : lacking) Lack(platform, choice, what);
}

// True when some installation on a machine of the processor copies an entry.
bool PackageCheck::Serves(int processor) const {
    for (const Platform& platform : Platforms) {
        if (!(platform.Bits & processor)) continue;
        for (const Choice& choice : Choices)
            for (const ListedEntry& entry : Entries)
                if (!entry.IsDir && IsSelectedBy(entry, {choice.Bits, platform.Bits})) return true;
    }
    return false;
}

// An i386 kernel starts only i386 programs, and not every x86_64 kernel does: a package that
// serves both needs the launcher, or one program per package.
void PackageCheck::CheckInstallerStarts() {
    if (Serves(PlatformX86_64) && !Installer.OnX86_64)
        Found.push_back("setup cannot start on x86_64 machines, which the payload serves");
    if (Serves(PlatformI386) && !Installer.OnI386)
        Found.push_back("setup cannot start on i386 machines, which the payload serves");
}

}  // namespace

Findings CheckPackage(const wxString& dir, bool allowWorkingDirectory) {
    return PackageCheck(dir, allowWorkingDirectory).Run();
}

int ReportPackageCheck(const wxString& dir, bool allowWorkingDirectory) {
    struct stat info;
    int reason = 0;
    if (stat(dir.fn_str(), &info) != 0)
        reason = errno;
    else if (!S_ISDIR(info.st_mode))
        reason = ENOTDIR;
    if (reason != 0) {
        Complain(dir + ": " + strerror(reason));
        return 1;
    }
    const Findings findings = CheckPackage(dir, allowWorkingDirectory);
    for (const wxString& finding : findings)
        Print(stdout, "mkpayload: " + dir + ": " + finding + "\n");
    if (findings.empty()) {
        Print(stdout, wxString::Format("mkpayload: %s: ready to ship: nothing lacking for %zu "
                                       "platforms and %zu component choices\n",
                                       dir, std::size(Platforms), std::size(Choices)));
        return 0;
    }
    Print(stdout, wxString::Format("mkpayload: %s: not ready to ship: %s\n", dir,
                                   CountOf(findings.size(), "problem", "problems")));
    return 1;
}
