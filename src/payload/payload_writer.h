// Writes a payload archive from checked manifest entries: one deflated entry per line, carrying
// the source file's permission bits and modification time.
#pragma once

#include <wx/string.h>

#include <vector>

#include "payload/manifest.h"

// Writes the archive to a temporary file beside output and renames it into place only when every
// entry was written; on failure output is left as it was and error says why.
bool WritePayload(const std::vector<ManifestEntry>& entries, const wxString& output,
                  wxString& error);
