// Finding the installer kit from mkpayload's own place.
#include "tools/installer_kit.h"

#include <unistd.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include "kit_paths.h"

namespace {

// Paths relative to the directory of the running mkpayload.
struct KitPlace {
    const char* Setup;
    const char* CatalogDir;
};
const KitPlace KitPlaces[] = {
    {KIT_SETUP_FROM_BINDIR, KIT_CATALOGS_FROM_BINDIR},  // installed
    {"kit/setup", "."},                                 // the build tree
};

// Resolves the dots in the text of the path: "/a/bin" with "../lib/setup" gives "/a/lib/setup", so
// the error message shows plain paths.
wxString Join(const wxString& dir, const wxString& relative) {
    wxFileName name(dir + "/" + relative);
    name.Normalize(wxPATH_NORM_DOTS);
    return name.GetFullPath();
}

}  // namespace

bool FindInstallerKit(InstallerKit& kit, wxString& error) {
    const wxString here = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
    wxString looked;
    // The order of the table decides: with a setup in both places the installed one wins.
    for (const KitPlace& place : KitPlaces) {
        const wxString setup = Join(here, place.Setup);
        // A setup that is there but may not be executed counts as not found. The catalog directory
        // comes from the same row, so the two stay a pair.
        if (access(setup.fn_str(), X_OK) == 0) {
            kit = {setup, Join(here, place.CatalogDir)};
            return true;
        }
        looked += (looked.empty() ? "" : " or ") + setup;
    }
    error = "no installer to put into the package: looked for " + looked;
    return false;
}
