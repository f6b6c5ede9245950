// Writing a package directory: every file checked for before the first is written, each written
// whole under a temporary name, the checksums last.
#include "tools/package_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "os/target_file.h"
#include "payload/manifest.h"
#include "payload/payload_writer.h"
#include "tools/checksums.h"
#include "tools/installer_kit.h"
#include "tools/manifest_report.h"
#include "tools/package_files.h"
#include "tools/tool_output.h"

namespace {

enum { Written = 0, Refused = 1 };
constexpr mode_t ProgramMode = 0755;
constexpr mode_t DataMode = 0644;
constexpr mode_t DirectoryMode = 0755;

// The installer reads the file with the configuration reader, which trims blanks, takes quotes
// and backslashes as escapes and expands $VARIABLES.
const char TitleKey[] = "/OEM/AppTitle";

bool ReadWholeFile(const wxString& path, std::string& bytes, wxString& error) {
    const int fd = open(path.fn_str(), O_RDONLY);
    if (fd < 0) {
        error = wxString::Format("cannot read %s: %s", path, strerror(errno));
        return false;
    }
    bytes.clear();
    char block[64 * 1024];
    ssize_t got;
    while ((got = read(fd, block, sizeof block)) > 0) bytes.append(block, got);
    const int reason = errno;
    close(fd);
    if (got == 0) return true;
    error = wxString::Format("cannot read %s: %s", path, strerror(reason));
    return false;
}

// A directory of the package, made when missing; never one reached through a link.
bool MakePackageDirectory(const wxString& path, wxString& error) {
    struct stat info;
    if (lstat(path.fn_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        error = wxString::Format("%s is in the way: not a directory", path);
        return false;
    }
    if (errno == ENOENT && mkdir(path.fn_str(), DirectoryMode) == 0) return true;
    error = wxString::Format("cannot create %s: %s", path, strerror(errno));
    return false;
}

// The oeminfo.dat that gives the installer the title; false with error when the installer would
// read another title from it.
bool OemInfoText(const wxString& title, std::string& text, wxString& error) {
    error = TitleFault(title);
    if (!error.empty()) return false;
    const wxString content = "[OEM]\nAppTitle=" + title + "\n";
    wxStringInputStream stream(content);
    wxFileConfig config(stream, wxConvUTF8);
    const wxString readBack = config.Read(TitleKey, wxString());
    if (readBack != title) {
        error =
            wxString::Format("the installer would read the title '%s' as '%s'", title, readBack);
        return false;
    }
    text = content.utf8_str().data();
    return true;
}

struct PackageContent {
    wxString Path;  // relative to the package directory
    std::string Bytes;
    mode_t Mode;
};

// Everything but the payload, read before anything is written.
bool GatherContent(const ToolOptions& options, std::vector<PackageContent>& content,
                   wxString& error) {
    InstallerKit kit;
    std::string oemInfo;
    if (!FindInstallerKit(kit, error) || !OemInfoText(options.Title, oemInfo, error)) return false;
    content.push_back({InstallerName, "", ProgramMode});
    if (!ReadWholeFile(kit.Setup, content.back().Bytes, error)) return false;
    for (const wxChar* lang : CatalogLanguages) {
        const wxString catalog = CatalogPath(lang);
        content.push_back({catalog, "", DataMode});
        if (!ReadWholeFile(kit.CatalogDir + "/" + catalog, content.back().Bytes, error))
            return false;
    }
    content.push_back({OemInfoName, oemInfo, DataMode});
    return true;
}

bool WriteChecksums(const wxString& dir, wxString& error) {
    std::string list;
    for (const wxString& name : PackageFiles()) {
        std::string digest;
        if (!FileSha256(dir + "/" + name, digest, error)) {
            error = wxString::Format("cannot read %s/%s back: %s", dir, name, error);
            return false;
        }
        list += FormatChecksumLine(digest, name).utf8_str().data();
    }
    return WriteWholeFile(dir + "/" + ChecksumsName, list, DataMode, error);
}

// Every file of the package has a place before the first is replaced: an entry in the way found
// later would leave a package whose payload is new and whose other files are not.
bool TargetsReplaceable(const wxString& dir, wxString& error) {
    std::vector<wxString> names = PackageFiles();
    names.push_back(ChecksumsName);
    for (const wxString& name : names) {
        const wxString path = dir + "/" + name;
        if (IsReplaceableTarget(path)) continue;
        error = wxString::Format(
            "%s is neither a regular file nor a symbolic link; it is left as "
            "it is",
            path);
        return false;
    }
    return true;
}

bool WriteFiles(const ToolOptions& options, const std::vector<ManifestEntry>& entries,
                const std::vector<PackageContent>& content, wxString& error) {
    const wxString& dir = options.PackageDir;
    if (!MakePackageDirectory(dir, error)) return false;
    for (const wxChar* subdir : CatalogLanguages)
        if (!MakePackageDirectory(dir + "/" + subdir, error)) return false;
    if (!TargetsReplaceable(dir, error)) return false;
    if (!WritePayload(entries, dir + "/" + PayloadName, error)) return false;
    for (const PackageContent& file : content)
        if (!WriteWholeFile(dir + "/" + file.Path, file.Bytes, file.Mode, error)) return false;
    return WriteChecksums(dir, error);
}

}  // namespace

wxString TitleFault(const wxString& title) {
    if (title.empty()) return "the title is empty: the installer would show no product name";
    if (title.find_first_of("\n\r\t$\\") != wxString::npos)
        return "a title is one line without tabs, '$' or '\\', which the installer's reader "
               "would change";
    if (title.find('<') != wxString::npos)
        return "a title has no '<', which the installer would take for the start of a placeholder";
    for (wxUniChar c : title)
        if (c.GetValue() < 0x20 || c.GetValue() == 0x7f)
            return "a title has no control characters, which the installer shows as '?'";
    return "";
}

int WritePackage(const ToolOptions& options) {
    std::vector<PackageContent> content;
    std::vector<ManifestEntry> entries;
    wxString error;
    if (!GatherContent(options, content, error)) {
        Complain(error);
        return Refused;
    }
    if (!ReadReportedManifest(options, entries)) {
        Complain(options.PackageDir + " not written");
        return Refused;
    }
    if (!WriteFiles(options, entries, content, error)) {
        Complain(error);
        Complain(options.PackageDir + " is not a complete package");
        return Refused;
    }
    Print(stdout,
          wxString::Format("mkpayload: wrote %s: data.zip with %s, setup, de/setup.mo, "
                           "en/setup.mo, oeminfo.dat, SHA256SUMS\n",
                           options.PackageDir, CountOf(entries.size(), "entry", "entries")));
    return Written;
}
