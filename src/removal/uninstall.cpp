// Uninstall: the removal of the installation, then of the product directory and the product's
// configuration file.
#include "app/installer.h"
#include "removal/removal_helpers.h"

namespace {

const wxChar OemInfoFile[] = wxT("/oeminfo.dat");
const wxChar ConfigurationFile[] = wxT("/etc/.telvar.config");

}  // namespace

bool Installer::Uninstall() {
    RemoveIfExists(ProductDir + OemInfoFile);
    return PreInstall();
}

// The running uninstaller is deleted with the product directory; the process goes on running.
bool Installer::RemoveProduct() {
    RemoveTree(ProductDir);
    RemoveIfExists(ConfigurationFile);
    return true;
}
