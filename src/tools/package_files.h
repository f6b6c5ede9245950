// The files of a package directory, as the installer looks for them beside itself; their names
// are the installation layout's.
#pragma once

#include <wx/string.h>

#include <vector>

#include "core/installation_layout.h"

const wxChar* const InstallerName = InstallerFileName;
const wxChar* const PayloadName = PayloadFileName;
const wxChar* const OemInfoName = OemInfoFileName;
const char ChecksumsName[] = "SHA256SUMS";

// A catalog's path inside the package: "de/setup.mo".
inline wxString CatalogPath(const wxChar* language) {
    return wxString(language) + wxT("/") + CatalogFileName;
}

// In the order they are written, which is also the order of SHA256SUMS.
inline std::vector<wxString> PackageFiles() {
    std::vector<wxString> files = {PayloadName, InstallerName};
    for (const wxChar* language : CatalogLanguages) files.push_back(CatalogPath(language));
    files.push_back(OemInfoName);
    return files;
}
