// SHA-256 checksums of files, and the package's SHA256SUMS list in the format that
// "sha256sum -c" reads: "DIGEST  NAME" per line.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

struct ChecksumLine {
    int Line = 0;
    std::string Digest;  // empty for a line that is not in the format
    wxString Name;
};

bool FileSha256(const wxString& path, std::string& digest, wxString& error);

wxString FormatChecksumLine(const std::string& digest, const wxString& name);

std::vector<ChecksumLine> ParseChecksums(const std::string& text);
