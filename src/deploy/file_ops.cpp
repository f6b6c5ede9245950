// File operations.
// Placeholder until the real phase lands.
#include "deploy/file_ops.h"

void CopyIfExists(const wxString&, const wxString&) {}
void BackupFiles(const wxString&, const wxString&, const wxString&) {}
