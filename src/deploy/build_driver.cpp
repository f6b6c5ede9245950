// The kernel module build: a Makefile for the running kernel, its two configuration headers
// from /boot, the module's directory, and "make" in the build directory.
#include "deploy/build_driver.h"

#include <wx/filefn.h>

#include "core/exec.h"
#include "core/installation_layout.h"
#include "core/installer.h"
#include "deploy/templates.h"
#include "os/file_system.h"
#include "os/working_directory.h"

ScriptTemplate MakefileTemplateFor(const wxString& kernelRelease) {
    return kernelRelease.Matches(wxT("2.4.*")) ? Makefile24Template : KbuildMakefileTemplate;
}

// Leaves the working directory at the build directory once it gets there; the caller puts it
// back.
DriverBuild Installer::BuildDriver() {
    const wxString& product = ProductDir;
    const bool makefileWritten = CreateScript(
        product + MakefileEntry, MakefileTemplateFor(KernelRelease), product, LogStream);

    const wxString kernelInclude = KernelHeadersDir(KernelRelease);
    // Only some distributions keep these beside the kernel; the build finds its own otherwise.
    static_cast<void>(
        CopyIfExists(wxT("/boot/vmlinuz.autoconf.h"), kernelInclude + wxT("/linux/autoconf.h")));
    static_cast<void>(
        CopyIfExists(wxT("/boot/vmlinuz.version.h"), kernelInclude + wxT("/linux/version.h")));

    if (!MakeDirectory(product + DriverDirEntry)) {
        Log(wxT("couldn't mkdir %s"), product + DriverDirEntry);
        return DriverBuild::Failed;
    }
    if (!ChangeDirectory(product + BuildDirEntry)) {
        Log(wxT("couldn't cd to %s"), product + BuildDirEntry);
        return DriverBuild::Failed;
    }
    if (Exec(wxT("make"), LogStream) != 0) return DriverBuild::Failed;
    return makefileWritten ? DriverBuild::Built : DriverBuild::BuiltWithoutMakefile;
}
