// Built-in OEM values and the product title read from the OEM information file.
#pragma once

#include <wx/string.h>

extern const wxChar OemDefaultTitle[];
extern const wxChar OemMail[];
extern const wxChar OemUrl[];
extern const wxChar OemYear[];
extern const wxChar OemName[];
extern const wxChar VersionSuffix[];

// "/OEM/AppTitle" of the OEM information file at path (relative paths are taken against the
// home directory), or the default title.
wxString ReadOemTitle(const wxString& path);

// The path of "oeminfo.dat" in dir, joined as the file-name facility joins.
wxString OemInfoPath(const wxString& dir);
