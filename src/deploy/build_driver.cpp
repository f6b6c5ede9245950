// The kernel module build: a Makefile for the running kernel, its two configuration headers
// from /boot, the module's directory, and "make" in the build directory.
#include "deploy/build_driver.h"

#include <wx/filefn.h>

#include "core/exec.h"
#include "core/installer.h"
#include "core/setup_log.h"
#include "deploy/templates.h"
#include "os/file_system.h"

ScriptTemplate MakefileTemplateFor(const wxString& kernelRelease) {
    return kernelRelease.Matches(wxT("2.4.*")) ? Makefile24Template : KbuildMakefileTemplate;
}

// Leaves the working directory at the build directory once it gets there; the caller restores
// it. A failure to write the Makefile counts against ok but does not stop the build.
bool Installer::BuildDriver(bool& ok) {
    const wxString& product = ProductDir;
    bool makefileWritten = CreateScript(product + wxT("/build/Makefile"),
                                        MakefileTemplateFor(KernelRelease), product, LogStream);
    ok = ok && makefileWritten;

    const wxString kernelInclude = wxT("/lib/modules/") + KernelRelease + wxT("/build/include");
    CopyIfExists(wxT("/boot/vmlinuz.autoconf.h"), kernelInclude + wxT("/linux/autoconf.h"));
    CopyIfExists(wxT("/boot/vmlinuz.version.h"), kernelInclude + wxT("/linux/version.h"));

    if (!wxMkdir(product + wxT("/driver"), 0777)) {
        WriteLogMessage(LogStream, wxString::Format(wxT("couldn't mkdir %s/driver"), product));
        ok = false;
        return false;
    }
    if (!wxSetWorkingDirectory(product + wxT("/build"))) {
        WriteLogMessage(LogStream, wxString::Format(wxT("couldn't cd to %s/build"), product));
        ok = false;
        return false;
    }
    if (Exec(wxT("make"), LogStream) != 0) {
        ok = false;
        return false;
    }
    return true;
}
