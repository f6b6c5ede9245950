// Listing a payload archive as the installer would read it.
#include "payload/payload_listing.h"

#include <fcntl.h>
#include <unistd.h>
#include <wx/log.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/installation_layout.h"
#include "core/payload_format.h"
#include "os/file_io.h"
#include "payload/payload_archive.h"

namespace {

// The installer's target directories by directory number; number 0 is its working directory.
const wxArrayString& TargetDirectories() {
    // Built at the first call and kept, so the bound check in HasTargetDirectory and the indexing
    // in InstallationPath see the same array.
    static const wxArrayString dirs = PayloadTargetDirs(ProductDirectory());
    return dirs;
}

// Joins the names of the set bits with commas and puts whatever has no name behind them as one
// hexadecimal number. With bits 1 and 2 named A and B, 0x13 gives "A,B,0x10". The text for none
// appears when no bit is set.
template <size_t N>
wxString BitsText(long bits, const FormatBit (&names)[N], const char* none) {
    wxString text;
    long known = 0;
    for (const FormatBit& name : names) {
        // Collected before the test below, so that a named bit never turns up again in the
        // hexadecimal rest.
        known |= name.Bit;
        if (!(bits & name.Bit)) continue;
        if (!text.empty()) text += ",";
        text += name.Name;
    }
    if (bits & ~known) text += wxString::Format("%s0x%lx", text.empty() ? "" : ",", bits & ~known);
    return text.empty() ? wxString(none) : text;
}

// Nine letters from bit 8 down to bit 0: 0754 gives "rwxr-xr--". Bits above those nine are
// ignored, so the type of the entry does not show here.
wxString ModeText(int mode) {
    const char letters[] = "rwx";
    wxString text;
    // 8 - bit counts the letters written so far, and its remainder by 3 picks r, w or x: bit 8
    // gives 0 (r), bit 6 gives 2 (x), bit 5 starts over at r.
    for (int bit = 8; bit >= 0; --bit) text += (mode & (1 << bit)) ? letters[(8 - bit) % 3] : '-';
    return text;
}

// The system's reason why a file does not open for reading, "" when it opens; the stream does not
// keep it.
wxString OpenFailure(const wxString& path) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here.
    const int fd = open(path.fn_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return strerror(errno);
    close(fd);
    return "";
}

using Row = std::vector<wxString>;

// Columns padded to their widest cell, two blanks apart; the last one is not padded.
wxString FormatTable(const std::vector<Row>& rows) {
    std::vector<size_t> widths;
    for (const Row& row : rows) {
        // Rows may differ in length; a new column starts at width 0 and a shorter row takes none
        // away.
        widths.resize(std::max(widths.size(), row.size()));
        for (size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row[column].length());
    }
    wxString text;
    for (const Row& row : rows) {
        wxString line;
        for (size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            // A cell of 3 characters in a column 5 wide gets 4 blanks: 2 to fill it and 2 as the
            // gap.
            if (column + 1 < row.size())
                line += wxString(' ', widths[column] - row[column].length() + 2);
        }
        text += line + "\n";
    }
    return text;
}

// The guard for indexing TargetDirectories(): with 3 directories, 0 to 2 pass. The parsed fields
// count only when the name is in the format, so that is tested first.
bool HasTargetDirectory(const ListedEntry& entry) {
    return entry.InFormat && entry.Parsed.Directory >= 0 &&
           static_cast<size_t>(entry.Parsed.Directory) < TargetDirectories().size();
}

// The first obstacle found is the one reported. The type is tested here and not in
// InstallationPath, which still gives a path for a symbolic link.
wxString TargetText(const ListedEntry& entry) {
    if (!entry.InFormat) return "(no target: not in the installer's format)";
    if (!HasTargetDirectory(entry)) return "(no target: unknown directory number)";
    if (!IsPlainFileName(entry.Parsed.FileName))
        return "(no target: not a file name, the installer refuses it)";
    if (!IsFileType(entry.Type))
        return wxString::Format("(no target: %s, the installer refuses it)", StoredKindText(entry));
    return InstallationPath(entry);
}

// The cells must keep the order of the titles in FormatPayloadListing, with the optional selection
// cell in front in both.
Row EntryRow(const ListedEntry& entry, const std::optional<PayloadSelection>& selection) {
    Row row;
    if (selection) row.push_back(IsSelectedBy(entry, *selection) ? "yes" : "no");
    row.push_back(entry.Name);
    row.push_back(TargetText(entry));
    // "-" marks a name that did not parse, as distinct from a parsed value of 0, which reads
    // "none" here and "any" for the platform.
    row.push_back(entry.InFormat ? BitsText(entry.Parsed.Components, ComponentBitNames, "none")
                                 : wxString("-"));
    row.push_back(entry.InFormat ? BitsText(entry.Parsed.Platform, PlatformBitNames, "any")
                                 : wxString("-"));
    row.push_back(ModeText(entry.Mode));
    row.push_back(wxString::Format("%lld", static_cast<long long>(entry.Size)));
    row.push_back(entry.Time.IsValid() ? entry.Time.Format("%Y-%m-%d %H:%M:%S") : wxString("-"));
    return row;
}

}  // namespace

// On failure error is set and entries may hold what was read before the walk stopped; on success
// error is left as it was.
bool ReadPayloadListing(const wxString& archive, std::vector<ListedEntry>& entries,
                        wxString& error) {
    wxLogNull quiet;  // failures are reported through error, once
    entries.clear();
    PayloadArchive payload(archive);
    if (!payload.IsOpen()) {
        // Asked only once the archive is found closed. An empty reason means that the file itself
        // opens, so its content is at fault.
        const wxString reason = OpenFailure(archive);
        error = reason.empty() ? wxString::Format("%s is not a readable zip archive", archive)
                               : wxString::Format("%s: %s", archive, reason);
        return false;
    }
    while (std::unique_ptr<wxZipEntry> zipEntry = payload.NextEntry()) {
        // The installer takes such an entry for damaged; its numbers would mislead the listing.
        if (!payload.NumbersFit(*zipEntry)) {
            error =
                wxString::Format("%s: entry %s declares a size or offset the archive cannot hold",
                                 archive, Shown(zipEntry->GetInternalName()));
            return false;
        }
        ListedEntry entry;
        entry.Name = zipEntry->GetInternalName();  // the name the installer parses
        // A name that does not parse is no failure: the entry is listed all the same, with
        // InFormat false.
        entry.InFormat = ParseEntryName(entry.Name, entry.Parsed);
        entry.IsDir = zipEntry->IsDir();
        entry.Mode =
            UnixMode(*zipEntry) & PermissionBits;  // the permission bits the installer applies
        entry.Type = UnixType(*zipEntry);
        entry.Size = zipEntry->GetSize();
        entry.Time = zipEntry->GetDateTime();
        entries.push_back(entry);
    }
    // NextEntry returns null at a proper end and at a broken one alike, so only this check, after
    // the loop, tells a complete listing from a partial one.
    if (payload.WalkBrokeOff()) {
        error = wxString::Format("%s is not a readable zip archive", archive);
        return false;
    }
    return true;
}

// Empty when the directory number is unknown or the file name is not a plain one.
wxString InstallationPath(const ListedEntry& entry) {
    if (!HasTargetDirectory(entry) || !IsPlainFileName(entry.Parsed.FileName)) return "";
    return EntryTargetPath(TargetDirectories()[entry.Parsed.Directory], entry.Parsed.FileName);
}

wxString StoredKindText(const ListedEntry& entry) {
    switch (entry.Type) {
        case S_IFLNK:
            return "a symbolic link";
        case S_IFDIR:
            return "a directory";
        // Type 0 means the archive holds no type bits for the entry; it counts as a file, in
        // agreement with IsFileType.
        case 0:
        case S_IFREG:
            return "a regular file";
        default:
            return "a special file";
    }
}

// The stored type is not consulted, so a symbolic link can be selected and still show no target.
bool IsSelectedBy(const ListedEntry& entry, const PayloadSelection& selection) {
    return entry.InFormat && IsSelected(entry.Parsed, selection.Components, selection.Platform,
                                        TargetDirectories().size());
}

// Without a selection both the SELECTED column and the count of selected entries are left out.
wxString FormatPayloadListing(const std::vector<ListedEntry>& entries,
                              const std::optional<PayloadSelection>& selection) {
    std::vector<Row> rows;
    Row header;
    if (selection) header.push_back("SELECTED");
    for (const char* title : {"ENTRY", "TARGET", "COMPONENTS", "PLATFORM", "MODE", "SIZE", "TIME"})
        header.push_back(title);
    rows.push_back(header);
    size_t selectedCount = 0;
    for (const ListedEntry& entry : entries) {
        rows.push_back(EntryRow(entry, selection));
        if (selection && IsSelectedBy(entry, *selection)) ++selectedCount;
    }
    wxString summary =
        wxString::Format("%zu entr%s", entries.size(), entries.size() == 1 ? "y" : "ies");
    // Both masks are printed in hexadecimal: components 10 appear as "a".
    if (selection)
        summary += wxString::Format(", %zu selected for components %x and platform %x",
                                    selectedCount, selection->Components, selection->Platform);
    return FormatTable(rows) + summary + "\n";
}
