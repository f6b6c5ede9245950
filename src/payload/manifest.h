// The payload manifest that mkpayload reads: one archive entry per line,
// "DIR COMPONENTS PLATFORM SOURCE [NAME]", numbers in hexadecimal.
#pragma once

#include <wx/string.h>

#include <vector>

struct ManifestEntry {
    int Line = 0;  // 1-based line of the manifest it came from
    long Directory = 0;
    long Components = 0;
    long Platform = 0;
    wxString Source;      // as written in the manifest
    wxString SourcePath;  // resolved against the source root
    wxString Name;        // file name inside the target directory

    // "DIR/COMPONENTS/PLATFORM/NAME", the numbers in lower-case hexadecimal.
    wxString EntryName() const;
};

struct ManifestError {
    int Line = 0;      // 0 for a problem with the manifest as a whole
    wxString Message;  // for a whole-manifest problem unreadable, the system's reason
};

enum class ManifestLineKind { Blank, Entry, Bad };

// Reads one line's fields and checks them without touching the file system: the directory number
// is one of the installer's target directories, the bits are hexadecimal and can select the entry,
// and the name is a plain file name. Sets error for a Bad line.
ManifestLineKind ParseManifestLine(const wxString& text, ManifestEntry& entry, wxString& error);

// Resolves entry.Source against root (unless it is absolute) into entry.SourcePath and checks that
// it is a readable regular file.
bool ResolveSource(const wxString& root, ManifestEntry& entry, wxString& error);

// Reads a whole manifest. Relative sources are taken from root, or from the manifest's own
// directory when root is empty. Every bad line is reported, not just the first; a manifest
// without entries is an error, and so is directory 0 unless allowWorkingDirectory. The entries
// are only usable when errors is empty.
void ReadManifest(const wxString& path, const wxString& root, std::vector<ManifestEntry>& entries,
                  std::vector<ManifestError>& errors, bool allowWorkingDirectory = false);
