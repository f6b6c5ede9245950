// Uninstall: the removal of the installation, then of the product directory and the product's
// configuration file.
#include "core/installation_layout.h"
#include "core/installer.h"
#include "os/file_removal.h"

bool Installer::Uninstall() {
    RemoveIfExists(ProductDir + OemInfoEntry);
    return PreInstall();
}

// The running uninstaller is deleted with the product directory; the process goes on running.
bool Installer::RemoveProduct() {
    RemoveTree(ProductDir);
    RemoveIfExists(ConfigurationFilePath());
    return true;
}
