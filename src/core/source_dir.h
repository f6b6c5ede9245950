// The directory the installer takes its payload, OEM file and catalogs from.
#pragma once

#include <wx/string.h>

// Sets the source directory from the -p value, which names a file inside it; an empty value
// means the running executable. False, and no source directory, when the executable's path is
// not a name in the locale's encoding: decoded, it would name another directory.
[[nodiscard]] bool InitSourceDir(const wxString& pathArg);

wxString GetSourceDir();

wxString SourcePath(const wxString& name);
wxString SourcePath(const wxString& subdir, const wxString& name);
