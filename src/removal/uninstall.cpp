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
// What stays (anything mounted inside, an entry that cannot be deleted) is named on standard
// error; the product is then not completely removed, and the run must not say it is.
bool Installer::RemoveProduct() {
    const bool removed = RemoveTree(ProductDir);
    if (!removed) Log(wxT("Couldn't remove %s completely"), ProductDir);
    static_cast<void>(RemoveIfExists(ConfigurationFilePath()));
    return removed;
}
