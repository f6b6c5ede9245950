// The prerequisite checks that open every run: kernel release and build headers, processor,
// toolkit library, and the product directory with the payload's target directories.
#include <wx/dynlib.h>
#include <wx/filefn.h>
#include <wx/intl.h>

#include "core/abort_signal.h"
#include "core/installation_layout.h"
#include "core/installer.h"
#include "core/messages.h"
#include "core/payload_format.h"
#include "os/system_info.h"

namespace {
const wxChar* const Gtk2Library = wxT("libgtk-x11-2.0.so.0");
const wxChar* const Gtk1Library = wxT("libgtk-1.2.so.0");

int ProcessorBit(const wxString& machine) {
    if (machine.Matches(wxT("i?86"))) return PlatformI386;
    if (machine.Matches(wxT("x86_64"))) return PlatformX86_64;
    return 0;
}

// GTK 1.2 counts only on a system without GTK 2.
int ToolkitBit() {
    const int flags = wxDL_VERBATIM | wxDL_QUIET;
    wxDynamicLibrary library;
    int bit = 0;
    if (library.Load(Gtk2Library, flags)) {
        bit = PlatformGtk2;
    } else if (library.Load(Gtk1Library, flags)) {
        bit = PlatformGtk1;
    }
    library.Unload();
    return bit;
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

    Platform |= ToolkitBit();

    ProductDir = ProductDirectory();
    TargetDirs = PayloadTargetDirs(ProductDir);
    return true;
}
