// Uninstall: the removal of the installation, then of the product directory and the product's
// configuration file.
#include "core/installation_layout.h"
#include "core/installer.h"
#include "os/file_removal.h"

// Like the removal, the uninstall never fails: what cannot be deleted is reported on standard
// error and stays.
bool Installer::Uninstall() {
    static_cast<void>(RemoveIfExists(ProductDir + OemInfoEntry));
    return PreInstall();
}

// The running uninstaller is deleted with the product directory; the process goes on running.
bool Installer::RemoveProduct() {
    static_cast<void>(RemoveTree(ProductDir));
    static_cast<void>(RemoveIfExists(ConfigurationFilePath()));
    return true;
}
