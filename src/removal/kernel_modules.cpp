// The kernel hooks and the per-release modules, each found through the installation layout's
// rows; a directory reached through a link is never walked, and a file at a hook's name that is
// not the product's hook stays.
#include "removal/kernel_modules.h"

#include <string>

#include "core/installation_layout.h"
#include "os/entry_kind.h"
#include "os/file_removal.h"
#include "os/subdirectories.h"

namespace {

// The modules lie in the product directory, which an uninstall deletes as a whole: an entry that
// cannot be removed here is reported on standard error by the primitive and stays.
void Remove(const wxString& path) {
    static_cast<void>(RemoveIfExists(path));
}

}  // namespace

void RemoveKernelHooksAndModules(const wxString& productDir, Leftovers& leftovers) {
    const auto productHook = [&productDir](const wxString& path) {
        return IsKernelHookOf(path, productDir);
    };
    for (const wxString& hook : AllPaths(KernelHooks())) {
        leftovers.RemoveIfMade(hook, productHook);
    }
    RemoveReleaseModules(productDir);
}

void RemoveReleaseModules(const wxString& productDir) {
    const std::string driverDir = FsPath(productDir + DriverDirEntry);
    for (const std::string& name : SubdirectoryNames(driverDir)) {
        const wxString release = ShownPath(name);
        if (IsKernelRelease(release)) Remove(productDir + ReleaseModuleEntry(release));
    }
}
