// Removal of a previous installation: stop the driver, withdraw the service from every start-up
// mechanism, give the system its own CAPI files back and delete what the installation added.
#include <wx/filefn.h>

#include "core/exec.h"
#include "core/installer.h"
#include "os/file_removal.h"
#include "removal/inittab_entry.h"

namespace {

// Init scripts; the entries of the product directory are relative to it.
const wxChar* const InitScripts[] = {
    wxT("/etc/rc.d/telsvc.rc"),
    wxT("/etc/init.d/telsvc.rc"),
    wxT("/etc/rc.d/telvar"),
    wxT("/etc/init.d/telvar"),
};
const wxChar ServiceControlScript[] = wxT("/telsvc.rc");

const wxChar SystemdUnit[] = wxT("/etc/systemd/system/telvar.service");
const wxChar Inittab[] = wxT("/etc/inittab");

// Links to the init script; it is gone by the time they are deleted, so they dangle.
const wxChar* const RcLinks[] = {
    wxT("/etc/rc0.d/K08telvar"), wxT("/etc/rc1.d/K08telvar"), wxT("/etc/rc2.d/K08telvar"),
    wxT("/etc/rc3.d/K08telvar"), wxT("/etc/rc4.d/K08telvar"), wxT("/etc/rc5.d/K08telvar"),
    wxT("/etc/rc6.d/K08telvar"), wxT("/etc/rc0.d/K21telvar"), wxT("/etc/rc1.d/K21telvar"),
    wxT("/etc/rc2.d/K21telvar"), wxT("/etc/rc3.d/K21telvar"), wxT("/etc/rc4.d/K21telvar"),
    wxT("/etc/rc5.d/K21telvar"), wxT("/etc/rc6.d/K21telvar"), wxT("/etc/rc2.d/S19telvar"),
    wxT("/etc/rc3.d/S19telvar"), wxT("/etc/rc5.d/S19telvar"),
};

// Backups relative to the product directory, and where they go back to. The last four rows undo
// the moves of the post-installation phase; the first two take backups of older installations.
struct RestoreRow {
    const wxChar* backupDir;
    const wxChar* systemDir;
    const wxChar* pattern;
};
const RestoreRow RestoreTable[] = {
    {wxT("/backup"), wxT("/usr/lib"), wxT("libcapi*")},
    {wxT("/backup"), wxT("/usr/include"), wxT("capi*.h")},
    {wxT("/backup/lib"), wxT("/usr/lib"), wxT("libcapi*")},
    {wxT("/backup/lib32"), wxT("/usr/lib32"), wxT("libcapi*")},
    {wxT("/backup/lib64"), wxT("/usr/lib64"), wxT("libcapi*")},
    {wxT("/backup/include"), wxT("/usr/include"), wxT("capi*.h")},
};
const wxChar BackupTree[] = wxT("/backup");

const wxChar* const ProductBuildEntries[] = {wxT("/driver"), wxT("/build")};
const wxChar ProductLibraryLink[] = wxT("/libcapi20.so");

const wxChar* const ToolLinks[] = {
    wxT("/usr/local/bin/telconf"),
    wxT("/usr/local/bin/telwatch"),
    wxT("/usr/bin/telconf"),
    wxT("/usr/bin/telwatch"),
};

const wxChar UdevRules[] = wxT("/etc/udev/rules.d/10-telvar.rules");

}  // namespace

bool Installer::PreInstall() {
    const wxString& product = ProductDir;
    Log(wxT("PreInstall started"));

    if (wxFileExists(product + ServiceControlScript)) {
        Exec(product + ServiceControlScript + wxT(" stop"), LogStream);
    }
    if (wxFileExists(SystemdUnit)) Exec(wxT("systemctl disable telvar"), LogStream);

    for (const wxChar* script : InitScripts) RemoveIfExists(script);
    RemoveIfExists(product + ServiceControlScript);
    Exec(wxT("update-rc.d telvar remove"), LogStream);

    if (wxFileExists(Inittab)) RemoveServiceEntry(Inittab);
    for (const wxChar* link : RcLinks) RemoveIfExists(link);

    if (wxDirExists(product + BackupTree)) {
        for (const RestoreRow& row : RestoreTable) {
            RestoreFiles(product + row.backupDir, row.systemDir, row.pattern);
        }
        RemoveTree(product + BackupTree);
    }

    RemoveIfExists(product + ProductLibraryLink);
    for (const wxChar* dir : ProductBuildEntries) RemoveTree(product + dir);
    for (const wxChar* link : ToolLinks) RemoveIfExists(link);

    if (wxFileExists(UdevRules)) {
        RemoveIfExists(UdevRules);
        Exec(wxT("udevcontrol reload_rules"), LogStream);
    }

    Log(wxT("PreInstall finished"));
    return true;
}
