// The kernel hooks: each is a small script that hands the release to the product's module build
// script, and does nothing once the product directory is gone.
#include "deploy/kernel_hooks.h"

#include <wx/filefn.h>

#include "core/installation_files.h"
#include "deploy/kept_entry.h"
#include "deploy/templates.h"

namespace {

const struct {
    KernelHook Hook;
    ScriptTemplate Lines;
} HookTemplates[] = {
    {KernelHook::Installed, KernelInstalledHook},
    // The same build: whichever of kernel and headers comes last finds both there.
    {KernelHook::HeadersInstalled, KernelInstalledHook},
    {KernelHook::Removed, KernelRemovedHook},
    {KernelHook::Plugin, KernelInstallPlugin},
};

}  // namespace

ScriptTemplate KernelHookTemplate(KernelHook hook) {
    for (const auto& row : HookTemplates) {
        if (row.Hook == hook) return row.Lines;
    }
    return nullptr;
}

// A hook somebody else put at one of the names stays; the module is then not kept ready by it.
bool WriteKernelHooks(const wxString& productDir, SetupLog& log) {
    auto made = [&](const wxString& path) { return IsKernelHookOf(path, productDir); };
    bool written = true;
    for (const auto& row : HookTemplates) {
        const wxString path = KernelHookPath(row.Hook);
        // The kernel packages create these directories; one that is missing is never read.
        if (!wxDirExists(wxPathOnly(path))) continue;
        if (KeepsSomebodyElses(path, made, log)) continue;
        written = CreateScript(path, row.Lines, productDir, &log) && written;
    }
    return written;
}
