// Reading and checking mkpayload's manifest.
#include "payload/manifest.h"

#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/textfile.h>
#include <wx/tokenzr.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>

#include "payload/bit_ranges.h"
#include "payload/entry_name.h"

namespace {

// Turns a text manifest into checked entries for the payload archive. ReadManifest opens the file
// and passes its lines to ParseManifestLine, which checks the fields; ResolveSource then locates
// an entry's source and tests it on disk. An entry that passes both must still have a name that no
// earlier accepted line has made. A bad line adds one error with its line number and reading goes
// on, whereas a manifest that cannot be opened ends the work at once.
const char WorkingDirectoryRefusal[] =
    "directory 0 is the installer's working directory, which has no place in a package "
    "(--allow-working-directory lets it in)";

// The fields of a line up to a comment, which starts at a field beginning with "#".
wxArrayString SplitFields(const wxString& text) {
    wxArrayString fields;
    // In this mode a run of separators counts as one and no empty fields come out. Having "\r"
    // among the separators keeps it out of the last field.
    wxStringTokenizer tokens(text, " \t\r", wxTOKEN_STRTOK);
    while (tokens.HasMoreTokens()) {
        wxString field = tokens.GetNextToken();
        // Only the start of a field is tested: "a#b" stays one field, while "a #b" ends after "a".
        if (field.StartsWith("#")) break;
        fields.push_back(field);
    }
    return fields;
}

// The whole field must be a number, which is stricter than ParseEntryName: that one takes the
// leading number of a segment and would read "1zz" as 1.
bool CheckDirectory(const wxString& field, long& value, wxString& error) {
    if (ReadWholeHexNumber(field, value) && IsKnownDirectory(value)) return true;
    error = wxString::Format("unknown directory number '%s' %s", field, DirectoryNumbersText());
    return false;
}

// The fault function judges the parsed number and returns the words that complete the message, or
// an empty string when the bits are acceptable.
bool CheckBits(const wxString& kind, const wxString& field, long& value, wxString (*fault)(long),
               wxString& error) {
    if (!ReadWholeHexNumber(field, value)) {
        error = wxString::Format("%s bits '%s' are not hexadecimal", kind, field);
        return false;
    }
    const wxString why = fault(value);
    if (why.empty()) return true;
    error = wxString::Format("%s bits '%s' %s", kind, field, why);
    return false;
}

// The installer puts every entry directly into its target directory and shows each name in its
// progress line, so a name is one plain path component in printable ASCII, which every terminal
// and locale shows alike, within the system's limit for a file name.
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
                    "name '%s' has characters other than printable ASCII, which every "
                    "terminal and locale shows alike",
                    name);
                return false;
            }
        }
        // The loop has let only ASCII through, so characters and bytes are the same count and
        // length() can be held against NAME_MAX.
        if (name.length() <= NAME_MAX) return true;
        error = wxString::Format("name '%s' has %zu bytes; a file name has at most %d", name,
                                 name.length(), NAME_MAX);
    }
    return false;
}

// The system's reason when the manifest cannot be read; the text reader itself gives none.
bool OpenManifest(const wxString& path, wxTextFile& file, wxString& error) {
    const wxScopedCharBuffer name = path.fn_str();
    struct stat info;
    int reason = 0;
    // If stat fails, access is not called, so errno still belongs to the call that failed. A
    // directory can pass both and needs its own test.
    if (stat(name, &info) != 0 || access(name, R_OK) != 0)
        reason = errno;
    else if (S_ISDIR(info.st_mode))
        reason = EISDIR;
    if (reason == 0) {
        wxLogNull quiet;  // the reason is reported by the caller, once
        if (file.Open(path)) return true;
        // Neither stat nor access found a cause, so a general input error is given as the reason.
        reason = EIO;
    }
    error = strerror(reason);
    return false;
}

// A path without a slash comes back whole; "driver/" gives an empty string, which CheckName
// refuses.
wxString LastComponent(const wxString& path) {
    return path.AfterLast('/');
}

}  // namespace

wxString ManifestEntry::EntryName() const {
    // Numbers are written afresh from their values, so "0x1", "01" and "1" all become "1" and
    // lines that differ only in spelling are found as duplicates.
    return wxString::Format("%lx/%lx/%lx/%s", Directory, Components, Platform, Name);
}

ManifestLineKind ParseManifestLine(const wxString& text, ManifestEntry& entry, wxString& error) {
    // The system takes a path only up to a NUL: the line would name one source and pack another.
    if (text.find(wxUniChar(0)) != wxString::npos) {
        error = "the line holds a NUL byte";
        return ManifestLineKind::Bad;
    }
    wxArrayString fields = SplitFields(text);
    if (fields.empty()) return ManifestLineKind::Blank;
    if (fields.size() < 4 || fields.size() > 5) {
        error =
            wxString::Format("expected DIR COMPONENTS PLATFORM SOURCE [NAME], found %zu field%s",
                             fields.size(), fields.size() == 1 ? "" : "s");
        return ManifestLineKind::Bad;
    }
    // The checks stop at the first fault, so error describes the leftmost bad field and the entry
    // may be left partly filled.
    if (!CheckDirectory(fields[0], entry.Directory, error) ||
        !CheckBits("component", fields[1], entry.Components, ComponentBitsFault, error) ||
        !CheckBits("platform", fields[2], entry.Platform, PlatformBitsFault, error))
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
    // Read access is asked only of regular files. Anything else that exists goes on to the next
    // branch and is refused for its type, even when it is unreadable too.
    if (stat(path, &info) != 0 || (S_ISREG(info.st_mode) && access(path, R_OK) != 0))
        error = wxString::Format("source file %s: %s", entry.SourcePath, strerror(errno));
    else if (!S_ISREG(info.st_mode))
        error = wxString::Format("source %s is not a regular file", entry.SourcePath);
    else
        return true;
    return false;
}

void ReadManifest(const wxString& path, const wxString& root, std::vector<ManifestEntry>& entries,
                  std::vector<ManifestError>& errors, bool allowWorkingDirectory) {
    entries.clear();
    errors.clear();
    wxString unreadable;
    wxTextFile file;
    if (!OpenManifest(path, file, unreadable)) {
        errors.push_back({0, unreadable});
        return;
    }
    // For a manifest named without a directory GetPath is empty; ResolveSource then uses a
    // relative source as written, which means from the current directory.
    const wxString sourceRoot = root.empty() ? wxFileName(path).GetPath() : root;
    // Holds accepted entries only, so a line that repeats a refused one is not called a duplicate.
    std::map<wxString, int> lineOfEntryName;
    for (size_t index = 0; index < file.GetLineCount(); ++index) {
        ManifestEntry entry;
        entry.Line = static_cast<int>(index) + 1;
        wxString error;
        ManifestLineKind kind = ParseManifestLine(file.GetLine(index), entry, error);
        if (kind == ManifestLineKind::Blank) continue;
        if (kind == ManifestLineKind::Entry && !allowWorkingDirectory &&
            entry.Directory == WorkingDirectoryNumber) {
            error = WorkingDirectoryRefusal;
        } else if (kind == ManifestLineKind::Entry && ResolveSource(sourceRoot, entry, error)) {
            // emplace leaves an existing element as it is, so earlier points to the first line
            // that made this name.
            auto [earlier, inserted] = lineOfEntryName.emplace(entry.EntryName(), entry.Line);
            if (inserted) {
                entries.push_back(entry);
                continue;
            }
            error = wxString::Format("entry %s is already made by line %d", entry.EntryName(),
                                     earlier->second);
        }
        // Accepted entries have already gone on to the next line; what arrives here is a bad line,
        // a refused directory 0, a failed source or a duplicate.
        errors.push_back({entry.Line, error});
    }
    // When lines were refused, their errors already explain the lack of entries; this message is
    // for a manifest with nothing but blank lines and comments, or no lines.
    if (entries.empty() && errors.empty())
        errors.push_back({0, "no entries; an empty payload installs nothing"});
}
