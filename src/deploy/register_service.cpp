// Registration of the driver as a system service, by the first route the machine offers
// (systemd, insserv, update-rc.d, rc link directories, inittab), then one start of the driver.
#include <wx/filefn.h>

#include "app/installer.h"
#include "branding/setup_log.h"
#include "deploy/file_ops.h"
#include "deploy/inittab_entry.h"
#include "deploy/script_writer.h"
#include "deploy/templates.h"
#include "removal/exec.h"

namespace {

const wxChar* const SystemdUnitPath = wxT("/etc/systemd/system/telvar.service");
const wxChar* const InitScriptPaths[] = {wxT("/etc/init.d/telvar"), wxT("/etc/rc.d/telvar")};

// Stop links where the init script's header asks for a stop, start links where it asks for a
// start.
const wxChar* const RcLinks[] = {
    wxT("/etc/rc0.d/K21telvar"), wxT("/etc/rc1.d/K21telvar"), wxT("/etc/rc4.d/K21telvar"),
    wxT("/etc/rc6.d/K21telvar"), wxT("/etc/rc2.d/S19telvar"), wxT("/etc/rc3.d/S19telvar"),
    wxT("/etc/rc5.d/S19telvar"),
};

const wxChar* const InittabPath = wxT("/etc/inittab");
const wxChar* const InittabEntryPrefix = wxT("cp:0123456S:wait:");

// A script goes only where its directory is: a machine without one of them is normal, and trying
// would only put the toolkit's complaint on the console.
bool WriteScriptWhereExpected(const wxString& path, ScriptTemplate lines, const wxString& product,
                              int mode = ScriptMode) {
    return wxDirExists(wxPathOnly(path)) && CreateScript(path, lines, product, nullptr, mode);
}

// The path the init script was written to, or an empty string when neither place would take it.
wxString WriteInitScript(const wxString& product) {
    for (const wxChar* path : InitScriptPaths) {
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
    for (const wxChar* link : RcLinks) MakeSymlink(link, initScript);
}

// True when some route took the init script; it is then started.
bool RegisterInitScript(const wxString& initScript, FILE* log) {
    if (RunAndReport(wxT("insserv telvar"), log)) return true;
    if (RunAndReport(wxT("update-rc.d telvar defaults"), log)) return true;
    if (wxDirExists(wxT("/etc/rc0.d"))) {
        MakeRcLinks(initScript);
        return true;
    }
    return InsertInittabEntry(InittabPath, InittabEntryPrefix + initScript);
}

}  // namespace

// Nothing here changes the post-installation result: the module is built by now.
void Installer::RegisterService() {
    const wxString& product = ProductDir;
    if (WriteScriptWhereExpected(SystemdUnitPath, SystemdUnit, product, UnitFileMode)) {
        Exec(wxT("systemctl enable telvar"), LogStream);
    } else {
        const wxString initScript = WriteInitScript(product);
        if (initScript.empty()) {
            WriteLogMessage(LogStream, wxT("don't know where to create telvar script"));
            return;
        }
        if (!RegisterInitScript(initScript, LogStream)) return;
    }
    // Started directly, on a systemd machine too.
    Exec(product + wxT("/telsvc.rc start"), LogStream);
}
