// File operations shared by the deployment steps.
#pragma once

#include <wx/string.h>

// Copies source over destination when the source exists; the result is not looked at.
void CopyIfExists(const wxString& source, const wxString& destination);

// Moves the entries of dir matching pattern into backupDir, links as links.
void BackupFiles(const wxString& dir, const wxString& backupDir, const wxString& pattern);
