// The installer and its catalogs that mkpayload --package copies into a package.
#pragma once

#include <wx/string.h>

struct InstallerKit {
    wxString Setup;       // the stripped installer
    wxString CatalogDir;  // holds de/setup.mo and en/setup.mo
};

// Looks beside the running mkpayload: where the installation put the kit, else where the build
// tree keeps it. False with error naming both places when neither holds an installer.
bool FindInstallerKit(InstallerKit& kit, wxString& error);
