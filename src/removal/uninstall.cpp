// Uninstall: the removal of the installation, then of the product directory and the product's
// configuration file.
#include "core/installer.h"
#include "os/file_removal.h"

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
