// The prerequisite checks that open every run: kernel release and build headers, processor,
// toolkit library, and the product directory with the payload's target directories.
#include "system/check_system.h"

#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include "core/abort_signal.h"
#include "core/installation_layout.h"
#include "core/message_format.h"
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
RunPlan CheckSystem(const wxString& oemDir, SetupLog& log) {
    RunPlan plan;
    plan.OemDir = oemDir;
    plan.Components = AllComponents;

    plan.KernelRelease = KernelReleaseName();
    if (AbortSignalled()) return plan;
    if (plan.KernelRelease.empty()) {
        log.Write(_(Message::NoKernelRelease));
        plan.Components &= ~ComponentDriver;
    } else if (!IsKernelRelease(plan.KernelRelease) ||
               !wxDirExists(KernelHeadersDir(plan.KernelRelease))) {
        // The module is kept under the release's name, which only a release's characters make.
        log.Write(
            wxString::Format(TranslatedFormat(Message::KernelSourcesMissing), plan.KernelRelease));
        plan.Components &= ~ComponentDriver;
    }
    plan.KernelHeadersFound = (plan.Components & ComponentDriver) != 0;

    wxString machine = MachineName();
    if (AbortSignalled()) return plan;
    if (machine.empty()) {
        log.Write(_(Message::NoMachineType));
        plan.Components &= ~ComponentDriver;
    } else if (int processor = ProcessorBit(machine)) {
        plan.Platform = processor;
    } else {
        log.Write(wxString::Format(TranslatedFormat(Message::UnsupportedMachine), machine));
        plan.Components &= ~ComponentDriver;
    }

    // Asked for the machine's own architecture, as the processor bit is, and where a program
    // started from here would look.
    wxString libraryPath;
    wxGetEnv(wxT("LD_LIBRARY_PATH"), &libraryPath);
    plan.Platform |= ToolkitBit(wxEmptyString, plan.Platform, libraryPath);

    plan.ProductDir = ProductDirectory();
    plan.TargetDirs = PayloadTargetDirs(plan.ProductDir);
    return plan;
}
