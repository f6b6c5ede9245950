// OEM values.
// Placeholder until the real phase lands.
#include "branding/oem_info.h"
#include "version.h"

const wxChar OemDefaultTitle[] = wxT("Telvar ISDN");
const wxChar OemMail[] = wxT("support@haldor.example");
const wxChar OemUrl[] = wxT("https://www.haldor.example");
const wxChar OemYear[] = wxT("2020");
const wxChar OemName[] = wxT("Haldor Aktiengesellschaft");
const wxChar VersionSuffix[] = wxT(SETUP_VERSION_SUFFIX);

wxString ReadOemTitle(const wxString&) { return OemDefaultTitle; }
wxString OemInfoPath(const wxString& dir) { return dir.empty() ? wxString("oeminfo.dat") : dir + "/oeminfo.dat"; }
