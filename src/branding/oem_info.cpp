// Built-in OEM values and the product title from the OEM information file.
#include "branding/oem_info.h"

#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/utils.h>

#include "core/installation_layout.h"
#include "os/entry_kind.h"
#include "os/home_directory.h"
#include "version.h"

const wxChar OemDefaultTitle[] = wxT("Telvar ISDN");
const wxChar OemMail[] = wxT("isdn-support@haldor.example");
const wxChar OemUrl[] = wxT("https://www.haldor.example/isdn");
const wxChar OemYear[] = wxT("2020");
const wxChar OemName[] = wxT("Haldor Aktiengesellschaft");
const wxChar VersionSuffix[] = wxT(SETUP_VERSION_SUFFIX);

namespace {
const wxChar TitleKey[] = wxT("/OEM/AppTitle");
}  // namespace

wxString OemInfoPath(const wxString& dir) {
    if (dir.empty()) return OemInfoFileName;
    if (dir.EndsWith(wxT("/"))) return dir + OemInfoFileName;
    return dir + wxT("/") + OemInfoFileName;
}

// The reader takes a relative path against the home directory and expands environment
// references in the value; both are part of how a redistributor may write the file. A FIFO or a
// device under the file's name is never opened: the read would wait for a writer that may never
// come.
wxString ReadOemTitle(const wxString& path) {
    const wxString file = wxIsAbsolutePath(path) ? path : HomeDirectory() + wxT("/") + path;
    if (EntryExists(file) && !LeadsToRegularFile(file)) return OemDefaultTitle;
    wxFileConfig config(wxEmptyString, wxEmptyString, file, wxEmptyString, wxCONFIG_USE_LOCAL_FILE,
                        wxConvAuto());
    config.DisableAutoSave();
    return config.Read(TitleKey, wxString(OemDefaultTitle));
}
