// Uninstall: the removal of the installation, then of the product directory and the product's
// configuration file.
#include "removal/uninstall.h"

#include <wx/log.h>

#include "core/installation_layout.h"
#include "os/entry_kind.h"
#include "os/file_removal.h"

RemovalOutcome Uninstall(const RunPlan& plan, SetupLog& log) {
    // The OEM file goes with the product directory; nothing depends on this deletion.
    static_cast<void>(RemoveIfExists(plan.ProductDir + OemInfoEntry));
    return PreInstall(plan, log);
}

namespace {

// A product directory that is a link is where an administrator moved the installation to: the
// link is theirs, and what it leads to may be shared with anything else there. Neither is
// touched, and the product stays.
bool RemoveProductDirectory(const wxString& dir) {
    if (!IsLink(dir)) return RemoveTree(dir);
    wxLogError(wxT("Directory '%s' is a symbolic link; neither it nor what it leads to is removed"),
               dir);
    return false;
}

}  // namespace

// The running uninstaller is deleted with the product directory; the process goes on running.
// What stays (anything mounted inside, an entry that cannot be deleted) is named on standard
// error; the product is then not completely removed, and the run must not say it is.
bool RemoveProduct(const RunPlan& plan, SetupLog& log, ConfigurationFile configuration) {
    const bool removed = RemoveProductDirectory(plan.ProductDir);
    if (!removed) {
        log.Write(wxString::Format(wxT("Couldn't remove %s completely"), plan.ProductDir));
    }
    if (configuration == ConfigurationFile::Remove) {
        // Without the product the file configures nothing; one that stays harms nothing.
        static_cast<void>(RemoveIfExists(ConfigurationFilePath()));
    }
    return removed;
}
