// The post-installation phase: the uninstaller, catalogs and OEM file, the service control
// script, the CAPI headers, libraries and tool links with the system's own files moved into the
// backup tree, the udev rules, and the driver build with registration and start.
#include <wx/filefn.h>
#include <wx/intl.h>

#include <cstdio>

#include "app/installer.h"
#include "app/messages.h"
#include "app/source_dir.h"
#include "branding/oem_info.h"
#include "branding/setup_log.h"
#include "deploy/file_ops.h"
#include "deploy/templates.h"
#include "removal/exec.h"

namespace {

// Every library directory gets the same names, linked to the product's library of one word size.
struct LibraryLink {
    const wxChar* name;
    const wxChar* version;
};
const LibraryLink LibraryLinks[] = {
    {wxT("libcapi20.so"), wxT("2")},
    {wxT("libcapi20.so.2"), wxT("2")},
    {wxT("libcapi20.so.3"), wxT("3")},
};

const wxChar* const ToolNames[] = {wxT("telconf"), wxT("telwatch")};

const char* const UdevRulesPath = "/etc/udev/rules.d/10-telvar.rules";
const char UdevRules[] =
    "KERNEL==\"capi\",    NAME=\"capi20\", GROUP=\"uucp\", MODE=\"0660\"\n"
    "KERNEL==\"capi*\",   NAME=\"capi/%n\", GROUP=\"uucp\", MODE=\"0660\"\n";

// The system's own libraries in /usr/NAME go into the backup tree, the product's take their place.
void ReplaceLibraries(const wxString& name, const wxString& product, bool wide) {
    const wxString dir = wxT("/usr/") + name;
    BackupFiles(dir, product + wxT("/backup/") + name, wxT("libcapi*"));
    const wxString library = product + (wide ? wxT("/libcapi20_64.so.") : wxT("/libcapi20.so."));
    for (const LibraryLink& link : LibraryLinks) {
        MakeSymlink(dir + wxT("/") + link.name, library + link.version);
    }
}

void InstallHeaders(const wxString& product) {
    BackupFiles(wxT("/usr/include"), product + wxT("/backup/include"), wxT("capi*.h"));
    const wxString build = product + wxT("/build");
    for (const wxString& name : MatchingEntries(build, wxT("capi*.h"))) {
        CopyIfExists(build + wxT("/") + name, wxT("/usr/include/") + name);
    }
}

// "/usr/lib" gets the library of the machine's own word size.
void InstallLibraries(const wxString& product, int platform) {
    if (wxDirExists(wxT("/usr/lib32"))) ReplaceLibraries(wxT("lib32"), product, false);
    if (wxDirExists(wxT("/usr/lib64"))) ReplaceLibraries(wxT("lib64"), product, true);
    ReplaceLibraries(wxT("lib"), product, (platform & PlatformX86_64) != 0);
}

// The tools are linked for whichever of them the copy phase installed.
void LinkTools(const wxString& product) {
    for (const wxChar* name : ToolNames) {
        const wxString tool = product + wxT("/") + name;
        if (wxFileExists(tool)) MakeSymlink(wxT("/usr/bin/") + wxString(name), tool);
    }
}

// Without a rules directory there is nothing to reload.
void WriteUdevRules(FILE* log) {
    FILE* rules = fopen(UdevRulesPath, "wt");
    if (!rules) return;
    fputs(UdevRules, rules);
    fclose(rules);
    Exec(wxT("udevcontrol reload_rules"), log);
}

}  // namespace

bool Installer::PostInstall() {
    WriteLogMessage(LogStream, wxT("PostInstall started"));
    const wxString& product = ProductDir;

    CopyIfExists(SourcePath(wxT("setup")), product + wxT("/uninstall"));
    CopyIfExists(SourcePath(wxT("de"), wxT("setup.mo")), product + wxT("/de/setup.mo"));
    CopyIfExists(SourcePath(wxT("en"), wxT("setup.mo")), product + wxT("/en/setup.mo"));
    CopyIfExists(OemInfoPath(OemDir), product + wxT("/oeminfo.dat"));

    bool ok = CreateScript(product + wxT("/telsvc.rc"), ServiceControlScript, product, LogStream);

    InstallHeaders(product);
    InstallLibraries(product, Platform);
    LinkTools(product);
    WriteUdevRules(LogStream);

    if (Components & ComponentDriver) {
        // The build changes into the build directory; the installer's own one comes back after.
        const wxString workingDir = wxGetCwd();
        if (BuildDriver(ok)) RegisterService();
        if (!wxSetWorkingDirectory(workingDir)) {
            WriteLogMessage(LogStream, wxString::Format(wxT("couldn't cd to %s"), workingDir));
        }
    }

    WriteLogMessage(LogStream, wxT("PostInstall finished"));
    if (!ok) {
        ShowError(wxString::Format(_(Message::DriverFailed), LogPath),
                  _(Message::DriverFailedCaption));
    }
    return ok;
}
