// Reading and checking mkpayload's manifest.
#include "payload/manifest.h"

#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/textfile.h>
#include <wx/tokenzr.h>

#include <map>

#include "core/payload_format.h"
#include "payload/entry_name.h"

namespace {

// Hexadecimal digits, optionally after "0x" as the installer's reader also accepts. A value too
// large for the installer comes out as TooLarge, which no check accepts.
constexpr long TooLarge = 0x7fffffff;

bool ParseHex(const wxString& field, long& value) {
    wxString digits = field;
    if (digits.StartsWith("0x") || digits.StartsWith("0X")) digits.erase(0, 2);
    if (digits.empty()) return false;
    value = 0;
    for (wxUniChar c : digits) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c.GetValue() - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c.GetValue() - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c.GetValue() - 'A' + 10;
        else
            return false;
        value = value > (TooLarge >> 4) ? TooLarge : value * 16 + digit;
    }
    return true;
}

// The fields of a line up to a comment, which starts at a field beginning with "#".
wxArrayString SplitFields(const wxString& text) {
    wxArrayString fields;
    wxStringTokenizer tokens(text, " \t\r", wxTOKEN_STRTOK);
    while (tokens.HasMoreTokens()) {
        wxString field = tokens.GetNextToken();
        if (field.StartsWith("#")) break;
        fields.push_back(field);
    }
    return fields;
}

bool CheckDirectory(const wxString& field, long& value, wxString& error) {
    if (ParseHex(field, value) && value < TargetDirCount) return true;
    error = wxString::Format("unknown directory number '%s' (%s)", field, DescribeTargetDirs());
    return false;
}

bool CheckComponents(const wxString& field, long& value, wxString& error) {
    if (!ParseHex(field, value))
        error = wxString::Format("component bits '%s' are not hexadecimal", field);
    else if (value == 0)
        error = "component bits 0 select no component; the installer never installs such an entry";
    else if (value & ~AllComponents)
        error = wxString::Format("component bits '%s' name an unknown component (%s)", field,
                                 DescribeBits(ComponentBitNames));
    else
        return true;
    return false;
}

bool CheckPlatform(const wxString& field, long& value, wxString& error) {
    if (!ParseHex(field, value))
        error = wxString::Format("platform bits '%s' are not hexadecimal", field);
    else if (value & ~AllPlatformBits)
        error = wxString::Format("platform bits '%s' name an unknown property (%s)", field,
                                 DescribeBits(PlatformBitNames));
    else if ((value & ProcessorBits) == ProcessorBits)
        error = wxString::Format(
            "platform bits '%s' need both i386 and x86_64; no system has both, so the entry is "
            "never installed",
            field);
    else if ((value & ToolkitBits) == ToolkitBits)
        error = wxString::Format(
            "platform bits '%s' need both GTK 1.2 and GTK 2; the installer never sets both, so "
            "the entry is never installed",
            field);
    else
        return true;
    return false;
}

// The installer puts every entry directly into its target directory and decodes names with the
// user's locale, so a name is one plain path component in printable ASCII.
bool CheckName(const wxString& name, wxString& error) {
    if (name.empty())
        error = "the entry has no file name";
    else if (name.Contains("/"))
        error = wxString::Format(
            "name '%s' contains '/'; an entry always lands directly in its target directory", name);
    else if (!IsPlainFileName(name))
        error = wxString::Format("name '%s' is not a file name", name);
    else {
        for (wxUniChar c : name) {
            if (c.GetValue() < 0x21 || c.GetValue() > 0x7e) {
                error = wxString::Format(
                    "name '%s' has characters other than printable ASCII; the installer reads "
                    "names in the user's locale",
                    name);
                return false;
            }
        }
        return true;
    }
    return false;
}

wxString LastComponent(const wxString& path) {
    return path.AfterLast('/');
}

}  // namespace

wxString ManifestEntry::EntryName() const {
    return wxString::Format("%lx/%lx/%lx/%s", Directory, Components, Platform, Name);
}

ManifestLineKind ParseManifestLine(const wxString& text, ManifestEntry& entry, wxString& error) {
    wxArrayString fields = SplitFields(text);
    if (fields.empty()) return ManifestLineKind::Blank;
    if (fields.size() < 4 || fields.size() > 5) {
        error =
            wxString::Format("expected DIR COMPONENTS PLATFORM SOURCE [NAME], found %zu field%s",
                             fields.size(), fields.size() == 1 ? "" : "s");
        return ManifestLineKind::Bad;
    }
    if (!CheckDirectory(fields[0], entry.Directory, error) ||
        !CheckComponents(fields[1], entry.Components, error) ||
        !CheckPlatform(fields[2], entry.Platform, error))
        return ManifestLineKind::Bad;
    entry.Source = fields[3];
    entry.Name = fields.size() == 5 ? fields[4] : LastComponent(entry.Source);
    if (!CheckName(entry.Name, error)) return ManifestLineKind::Bad;
    return ManifestLineKind::Entry;
}

bool ResolveSource(const wxString& root, ManifestEntry& entry, wxString& error) {
    if (entry.Source.StartsWith("/") || root.empty())
        entry.SourcePath = entry.Source;
    else
        entry.SourcePath = root + (root.EndsWith("/") ? "" : "/") + entry.Source;
    const wxScopedCharBuffer path = entry.SourcePath.fn_str();
    struct stat info;
    if (stat(path, &info) != 0)
        error = wxString::Format("source file %s does not exist", entry.SourcePath);
    else if (!S_ISREG(info.st_mode))
        error = wxString::Format("source %s is not a regular file", entry.SourcePath);
    else if (access(path, R_OK) != 0)
        error = wxString::Format("source file %s cannot be read", entry.SourcePath);
    else
        return true;
    return false;
}

void ReadManifest(const wxString& path, const wxString& root, std::vector<ManifestEntry>& entries,
                  std::vector<ManifestError>& errors) {
    entries.clear();
    errors.clear();
    wxTextFile file;
    bool opened;
    {
        wxLogNull quiet;  // the reason is reported below, once
        opened = wxFileExists(path) && file.Open(path);
    }
    if (!opened) {
        errors.push_back({0, wxString::Format("cannot read the manifest %s", path)});
        return;
    }
    const wxString sourceRoot = root.empty() ? wxFileName(path).GetPath() : root;
    std::map<wxString, int> lineOfEntryName;
    for (size_t index = 0; index < file.GetLineCount(); ++index) {
        ManifestEntry entry;
        entry.Line = static_cast<int>(index) + 1;
        wxString error;
        ManifestLineKind kind = ParseManifestLine(file.GetLine(index), entry, error);
        if (kind == ManifestLineKind::Blank) continue;
        if (kind == ManifestLineKind::Entry && ResolveSource(sourceRoot, entry, error)) {
            auto [earlier, inserted] = lineOfEntryName.emplace(entry.EntryName(), entry.Line);
            if (inserted) {
                entries.push_back(entry);
                continue;
            }
            error = wxString::Format("entry %s is already made by line %d", entry.EntryName(),
                                     earlier->second);
        }
        errors.push_back({entry.Line, error});
    }
}
