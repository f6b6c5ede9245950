// Registration of the driver as a system service, by the first route the machine offers
// (systemd, insserv, update-rc.d, rc link directories, inittab), the kernel hooks that keep a
// module ready for every kernel the machine installs, then one start of the driver.
#include <wx/filefn.h>

#include "core/exec.h"
#include "core/inittab_entry.h"
#include "core/installation_layout.h"
#include "core/installer.h"
#include "core/setup_log.h"
#include "deploy/kernel_hooks.h"
#include "deploy/script_writer.h"
#include "deploy/templates.h"
#include "os/file_system.h"

namespace {

// A script goes only where its directory is: a machine without one of them is normal, and trying
// would only put the toolkit's complaint on the console.
bool WriteScriptWhereExpected(const wxString& path, ScriptTemplate lines, const wxString& product,
                              int mode = ScriptMode) {
    return wxDirExists(wxPathOnly(path)) && CreateScript(path, lines, product, nullptr, mode);
}

// The path the init script was written to, or an empty string when neither place would take it.
wxString WriteInitScript(const wxString& product) {
    for (const wxString& path : PathsOf(InitScripts(), Age::Current)) {
        if (WriteScriptWhereExpected(path, InitScript, product)) return path;
    }
    return wxString();
}

bool RunAndReport(const wxString& command, FILE* log) {
    if (Exec(command, log) != 0) return false;
    WriteLogMessage(log, wxString::Format(wxT("'%s' successful"), command));
    return true;
}

// Made whether or not the other rc directories exist; a failed link does not stop the start.
void MakeRcLinks(const wxString& initScript) {
    for (const wxString& link : PathsOf(RcLinks(), Age::Current)) {
        static_cast<void>(MakeSymlink(link, initScript));
    }
}

// True when some route took the init script; it is then started.
bool RegisterInitScript(const wxString& initScript, FILE* log) {
    if (RunAndReport(InsservCommand(), log)) return true;
    if (RunAndReport(UpdateRcDefaultsCommand(), log)) return true;
    if (wxDirExists(RcLinkProbeDir)) {
        MakeRcLinks(initScript);
        return true;
    }
    return InsertServiceEntry(InittabPath, initScript);
}

}  // namespace

// Nothing here changes the post-installation result: the module is built by now.
void Installer::RegisterService() {
    const wxString& product = ProductDir;
    // A hook that could not be written is in the log; the driver still runs with this kernel.
    static_cast<void>(WriteKernelHooks(product, LogStream));
    if (WriteScriptWhereExpected(SystemdUnitPath(), SystemdUnit, product, UnitFileMode)) {
        Exec(SystemdEnableCommand(), LogStream);
    } else {
        const wxString initScript = WriteInitScript(product);
        if (initScript.empty()) {
            Log(wxT("don't know where to create %s script"), ProductShortName());
            return;
        }
        if (!RegisterInitScript(initScript, LogStream)) return;
    }
    // Started directly, on a systemd machine too.
    Exec(product + ServiceControlScriptEntry + ServiceStartArgument, LogStream);
}
