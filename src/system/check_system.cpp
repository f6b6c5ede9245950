// The prerequisite checks that open every run: kernel release and build headers, processor,
// toolkit library, and the product directory with the payload's target directories.
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include "core/abort_signal.h"
#include "core/installation_layout.h"
#include "core/installer.h"
#include "core/messages.h"
#include "core/payload_format.h"
#include "os/system_info.h"
#include "system/toolkit_probe.h"

namespace {
int ProcessorBit(const wxString& machine) {
    if (machine.Matches(wxT("i?86"))) return PlatformI386;
    if (machine.Matches(wxT("x86_64"))) return PlatformX86_64;
    return 0;
}

}  // namespace

// The driver looks at AbortSignalled() right after this phase, so a signal that arrives while
// a command runs ends the run as soon as that command has returned.
bool Installer::CheckSystem(const wxString& oemDir) {
    ReloadOemInfo(oemDir);
    Components = AllComponents;

    KernelRelease = KernelReleaseName();
    if (AbortSignalled()) return true;
    if (KernelRelease.empty()) {
        Log(_(Message::NoKernelRelease));
        Components &= ~ComponentDriver;
    } else if (!wxDirExists(KernelHeadersDir(KernelRelease))) {
        Log(_(Message::KernelSourcesMissing), KernelRelease);
        Components &= ~ComponentDriver;
    }
    KernelSourcesFound = Components & ComponentDriver;

    wxString machine = MachineName();
    if (AbortSignalled()) return true;
    Platform = 0;
    if (machine.empty()) {
        Log(_(Message::NoMachineType));
        Components &= ~ComponentDriver;
    } else if (int processor = ProcessorBit(machine)) {
        Platform = processor;
    } else {
        Log(_(Message::UnsupportedMachine), machine);
        Components &= ~ComponentDriver;
    }

    // Asked for the machine's own architecture, as the processor bit is, and where a program
    // started from here would look.
    wxString libraryPath;
    wxGetEnv(wxT("LD_LIBRARY_PATH"), &libraryPath);
    Platform |= ToolkitBit(wxEmptyString, Platform, libraryPath);

    ProductDir = ProductDirectory();
    TargetDirs = PayloadTargetDirs(ProductDir);
    return true;
}
