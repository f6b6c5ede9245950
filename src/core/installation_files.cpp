// Telling the installation's files at shared names from look-alikes, by a line of their own.
#include "core/installation_files.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/installation_layout.h"
#include "os/entry_kind.h"
#include "os/file_head.h"
#include "os/text_file.h"

namespace {

// Far more than any script, unit or rules file the installation writes; a larger file is not one
// of them.
constexpr size_t FileSizeLimit = 64 * 1024;

bool HasLine(const std::string& text, const std::string& wanted) {
    for (const TextLine& line : SplitLines(text)) {
        if (text.compare(line.Start, line.End - line.Start, wanted) == 0) return true;
    }
    return false;
}

// A regular file of its own, not a link, of the size of a file the installation writes, with one
// of the lines as a whole line.
bool HoldsOneOf(const wxString& path, const std::vector<wxString>& lines) {
    struct stat entry;
    if (lstat(FsPath(path).c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) return false;
    std::string text;
    if (!ReadFileHead(path, FileSizeLimit + 1, text) || text.size() > FileSizeLimit) return false;
    for (const wxString& line : lines) {
        if (HasLine(text, std::string(line.utf8_str()))) return true;
    }
    return false;
}

}  // namespace

bool IsKernelHookOf(const wxString& path, const wxString& productDir) {
    return HoldsOneOf(path, {KernelHookGuardLine(productDir)});
}

bool IsServiceScriptOf(const wxString& path, const wxString& productDir) {
    return HoldsOneOf(path, ServiceScriptGuardLines(productDir)) ||
           IsLinkInto(FsPath(path), FsPath(productDir));
}

bool IsSomebodyElsesScript(const wxString& path, const wxString& productDir) {
    return EntryExists(path) && !IsRealDirectory(path) && !IsServiceScriptOf(path, productDir);
}

bool IsSystemdUnitOf(const wxString& path, const wxString& productDir) {
    return HoldsOneOf(path, {SystemdUnitGuardLine(productDir)});
}

bool IsInstalledUdevRules(const wxString& path) {
    return HoldsOneOf(path, {wxString::FromUTF8(UdevRulesGuardLine)});
}
