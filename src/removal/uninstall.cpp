// Uninstall: the removal of the installation, then of the product directory and the product's
// configuration file.
#include "removal/uninstall.h"

#include "core/installation_layout.h"
#include "os/file_removal.h"
#include "removal/pre_install.h"

// Like the removal, the uninstall never fails: what cannot be deleted is reported on standard
// error and stays.
bool Uninstall(const RunPlan& plan, SetupLog& log) {
    static_cast<void>(RemoveIfExists(plan.ProductDir + OemInfoEntry));
    return PreInstall(plan, log);
}

// The running uninstaller is deleted with the product directory; the process goes on running.
// What stays (anything mounted inside, an entry that cannot be deleted) is named on standard
// error; the product is then not completely removed, and the run must not say it is.
bool RemoveProduct(const RunPlan& plan, SetupLog& log) {
    const bool removed = RemoveTree(plan.ProductDir);
    if (!removed) {
        log.Write(wxString::Format(wxT("Couldn't remove %s completely"), plan.ProductDir));
    }
    static_cast<void>(RemoveIfExists(ConfigurationFilePath()));
    return removed;
}
