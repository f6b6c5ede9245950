// Registration of the driver as a system service, by the first route the machine offers
// (systemd, insserv, update-rc.d, rc link directories, inittab), the kernel hooks that keep a
// module ready for every kernel the machine installs, then one start of the driver.
#include "deploy/register_service.h"

#include <wx/filefn.h>

#include "core/exec.h"
#include "core/inittab_entry.h"
#include "core/installation_files.h"
#include "core/installation_layout.h"
#include "core/setup_log.h"
#include "deploy/kept_entry.h"
#include "deploy/kernel_hooks.h"
#include "deploy/script_writer.h"
#include "deploy/templates.h"
#include "os/entry_kind.h"
#include "os/file_system.h"

namespace {

const wxChar NotEnabled[] = wxT("the service is not enabled or started");
const wxChar NotRegistered[] = wxT("the service is not registered or started");

// A script goes only where its directory is: a machine without one of them is normal, and trying
// would only put the toolkit's complaint on the console.
bool WriteScriptWhereExpected(const wxString& path, ScriptTemplate lines, const wxString& product,
                              int mode = ScriptMode) {
    // Where the script could not be written the next route is tried; the log needs no entry.
    return wxDirExists(wxPathOnly(path)) && CreateScript(path, lines, product, nullptr, mode);
}

// Where the init script went: its path, nothing when no place would take it, or the path of
// somebody else's script standing where it would go. That one stays, and the registration ends:
// the tools register a script by its name, which would register theirs.
struct InitScriptPlace {
    wxString Path;
    bool Kept = false;
};

InitScriptPlace WriteInitScript(const wxString& product, SetupLog& log) {
    auto made = [&](const wxString& path) { return !IsSomebodyElsesScript(path, product); };
    for (const wxString& path : PathsOf(InitScripts(), Age::Current)) {
        // A directory in the way only makes the script go to the next place.
        if (!wxDirExists(wxPathOnly(path)) || IsRealDirectory(path)) continue;
        if (KeepsSomebodyElses(path, made, log, NotRegistered)) return {path, true};
        if (CreateScript(path, InitScript, product, nullptr, ScriptMode)) return {path, false};
    }
    return {};
}

bool RunAndReport(const wxString& command, SetupLog& log) {
    if (Exec(command, log) != 0) return false;
    log.Write(wxString::Format(wxT("'%s' successful"), command));
    return true;
}

// Made whether or not the other rc directories exist; a failed link does not stop the start.
void MakeRcLinks(const wxString& initScript) {
    for (const wxString& link : PathsOf(RcLinks(), Age::Current)) {
        static_cast<void>(MakeSymlink(link, initScript));
    }
}

// True when some route took the init script; it is then started.
bool RegisterInitScript(const wxString& initScript, SetupLog& log) {
    if (RunAndReport(InsservCommand(), log)) return true;
    if (RunAndReport(UpdateRcDefaultsCommand(), log)) return true;
    if (wxDirExists(RcLinkProbeDir)) {
        MakeRcLinks(initScript);
        return true;
    }
    return InsertServiceEntry(InittabPath, initScript);
}

// The installer writes its unit as a file holding its start line, never as a link: anything else
// at the unit's path is the administrator's, a mask (a link to /dev/null), a unit kept elsewhere
// or one of their own. It stays, and so does the choice it stands for: the service is not
// enabled, no init script goes in beside it (systemd would take that as the same unit), and it
// is not started behind systemd's back.
bool IsAdministratorsUnit(const wxString& unit, const wxString& product, SetupLog& log) {
    // A directory there is no unit: the unit cannot be written, and the init script goes in.
    auto made = [&](const wxString& path) {
        return IsRealDirectory(path) || IsSystemdUnitOf(path, product);
    };
    return KeepsSomebodyElses(unit, made, log, NotEnabled);
}

}  // namespace

bool RegisterService(const RunPlan& plan, SetupLog& log) {
    const wxString& product = plan.ProductDir;
    // A hook that could not be written is in the log; the driver still runs with this kernel.
    static_cast<void>(WriteKernelHooks(product, log));
    if (IsAdministratorsUnit(SystemdUnitPath(), product, log)) return false;
    if (WriteScriptWhereExpected(SystemdUnitPath(), SystemdUnit, product, UnitFileMode)) {
        Exec(SystemdEnableCommand(), log);
    } else {
        const InitScriptPlace initScript = WriteInitScript(product, log);
        if (initScript.Kept) return false;
        if (initScript.Path.empty()) {
            log.Write(
                wxString::Format(wxT("don't know where to create %s script"), ProductShortName()));
            return false;
        }
        if (!RegisterInitScript(initScript.Path, log)) return false;
    }
    // Started directly, on a systemd machine too.
    return Exec(product + ServiceControlScriptEntry + ServiceStartArgument, log) == 0;
}
