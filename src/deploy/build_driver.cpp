// The kernel module build: a Makefile for the running kernel, its two configuration headers
// from /boot, the module's directory, "make" in the build directory, and the module kept as the
// running release's. The script that builds it again for other releases is written beside.
#include "deploy/build_driver.h"

#include <wx/filefn.h>

#include "core/exec.h"
#include "core/installation_layout.h"
#include "core/kernel_config_headers.h"
#include "core/setup_log.h"
#include "deploy/templates.h"
#include "os/entry_kind.h"
#include "os/entry_move.h"
#include "os/file_system.h"
#include "os/working_directory.h"

ScriptTemplate MakefileTemplateFor(const wxString& kernelRelease) {
    return kernelRelease.Matches(wxT("2.4.*")) ? Makefile24Template : KbuildMakefileTemplate;
}

namespace {

// The Makefile leaves the module where it always did; it is kept in the directory of the release
// it was built for, where the service start looks for it and where a build for another release
// never reaches. Nothing is moved through a link below the product directory.
bool KeepModuleForRelease(const wxString& product, const wxString& release, SetupLog& log) {
    if (!IsKernelRelease(release)) {
        log.Write(wxT("Not a kernel release: ") + release);
        return false;
    }
    const wxString dir = product + ReleaseModuleDirEntry(release);
    const wxString module = product + ReleaseModuleEntry(release);
    if (!IsRealDirectoryBelow(product, dir) && !MakeDirectory(dir)) {
        log.Write(wxString::Format(wxT("couldn't mkdir %s"), dir));
        return false;
    }
    if (!IsRealDirectoryBelow(product, dir) ||
        !MoveEntry(FsPath(product + BuiltModuleEntry), FsPath(module))) {
        log.Write(
            wxString::Format(wxT("couldn't move %s to %s"), product + BuiltModuleEntry, module));
        return false;
    }
    return true;
}

}  // namespace

DriverBuild BuildDriver(const RunPlan& plan, SetupLog& log) {
    const wxString& product = plan.ProductDir;
    const wxString& release = plan.KernelRelease;
    const bool makefileWritten =
        CreateScript(product + MakefileEntry, MakefileTemplateFor(release), product, &log);
    // Without it the module is still built here; only later kernels go without.
    const bool buildScriptWritten =
        CreateScript(product + ModuleBuildScriptEntry, ModuleBuildScript, product, &log);

    // Only some distributions keep these beside the kernel; the build finds its own otherwise.
    ReplaceKernelConfigHeaders(product, release, log);

    if (!MakeDirectory(product + DriverDirEntry)) {
        log.Write(wxString::Format(wxT("couldn't mkdir %s"), product + DriverDirEntry));
        return DriverBuild::Failed;
    }
    if (!ChangeDirectory(product + BuildDirEntry)) {
        log.Write(wxString::Format(wxT("couldn't cd to %s"), product + BuildDirEntry));
        return DriverBuild::Failed;
    }
    if (Exec(wxT("make"), log) != 0) return DriverBuild::Failed;
    if (!KeepModuleForRelease(product, release, log)) return DriverBuild::Failed;
    return makefileWritten && buildScriptWritten ? DriverBuild::Built
                                                 : DriverBuild::BuiltWithoutMakefile;
}
