// Built-in OEM values and the product title read from the OEM information file.
#pragma once

#include <wx/string.h>

extern const wxChar OemDefaultTitle[];
extern const wxChar OemMail[];
extern const wxChar OemUrl[];
extern const wxChar OemYear[];
extern const wxChar OemName[];
// " VERSION-gREVISION", appended to every product title.
extern const wxChar VersionSuffix[];

// "/OEM/AppTitle" of the OEM information file at path (relative paths are taken against the
// home directory), or the default title.
wxString ReadOemTitle(const wxString& path);

// The path of "oeminfo.dat" in dir: dir and the name joined by one "/", the bare name when dir
// is empty.
wxString OemInfoPath(const wxString& dir);
