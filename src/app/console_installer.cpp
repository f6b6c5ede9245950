// The console installer: the run frame with its signal handling, and the phase driver.
#include "app/console_installer.h"

#include <wx/intl.h>

#include "app/console.h"
#include "core/abort_signal.h"
#include "os/command.h"
#include "system/size_figures.h"

bool ConsoleInstaller::UICopyFiles(const wxString& name, int, int) {
    if (Shows()) PrintFormatted(_("    Kopiere Datei %s") + wxT("\n"), name);
    return AbortState == AbortDeferred;
}

void ConsoleInstaller::ShowError(const wxString& message, const wxString&) {
    if (Shows()) PrintLine(message);
}

int ConsoleInstaller::Run(const wxString& oemDir) {
    AbortState = AbortNow;
    ClearAbortSignal();
    InstallAbortHandler(this);
    int status = RunPhases(oemDir);
    // A signal recorded before the confirmation ends the run, also one that came after the
    // driver's last look, while a refusal was being shown.
    if (AbortSignalled()) status = ExitAborted;
    if (status == ExitAborted && Shows()) {
        PrintLine(wxT("\n"));
        PrintLine(_("Installation abgebrochen"));
    }
    RestoreAbortHandler();
    return status;
}

// Until the confirmation a recorded signal ends the run; the driver looks after every step
// that can take time or wait for the user.
int ConsoleInstaller::RunPhases(const wxString& oemDir) {
    CheckSystem(oemDir);
    if (AbortSignalled()) return ExitAborted;

    if (Shows()) {
        PrintFormatted(_("%s Installer") + wxT("\n\n"), ExpandPlaceholders(wxT("<OEMPRODUCT>")));
    }
    if (!IsAdministrator()) {
        if (Shows()) {
            PrintLine(
                _("Diese Anwendung erfordert Administratorrechte.\n\nBrechen Sie diese "
                  "Anwendung ab, melden Sie sich als Benutzer mit Administratorrechten an, "
                  "und starten Sie die Anwendung neu."));
        }
        return ExitNotRoot;
    }
    if (!RunOptions.Install) return RunUninstall();

    if (!KernelSourcesFound) {
        if (RunOptions.Level == Interactive) {
            PrintLine(_("Der CAPI Treiber kann auf diesem System nicht installiert werden.\n"));
            PrintLine(wxString::Format(_("Genauere Informationen finden Sie in der Datei %s.\n"),
                                       LogPath));
            bool goOn = AskYesNo(_("Wollen Sie mit der Installation dennoch fortfahren?"));
            if (AbortSignalled()) return ExitAborted;
            if (!goOn) {
                PrintLine(_("Installation abgebrochen"));
                return ExitKernelCheck;
            }
        } else if (!RunOptions.Force) {
            if (Shows()) PrintLine(_("Installation abgebrochen"));
            return ExitKernelCheck;
        }
    }

    if (RunOptions.Level == Interactive || !RunOptions.Gui) Components &= ~ComponentGuiTools;
    if (RunOptions.Level == Interactive) {
        bool console = AskYesNo(_("Konsolentools installieren?"));
        if (AbortSignalled()) return ExitAborted;
        if (!console) Components &= ~ComponentConsoleTools;
    } else if (!RunOptions.Console) {
        Components &= ~ComponentConsoleTools;
    }

    if (RunOptions.Level == Interactive) {
        wxLongLong_t available = AvailableSpace(ProductDir);
        wxLongLong_t needed = PayloadSize();
        if (AbortSignalled()) return ExitAborted;
        PrintLine(wxString::Format(_("Verfügbarer Platz %s, benötigter Platz %s"),
                                   FormatSize(available), FormatSize(needed)) +
                  wxT("\n"));
        bool confirmed = AskYesNo(_("Soll die Installation durchgeführt werden"));
        if (AbortSignalled()) return ExitAborted;
        if (!confirmed) {
            PrintLine(_("Installation abgebrochen"));
            return ExitDeclined;
        }
    }

    if (!EnterDeferredAbort(*this)) return ExitAborted;
    if (Shows()) PrintLine(_("System wird für die Installation vorbereitet..."));
    if (!PreInstall()) return ExitPreInstall;

    if (Shows()) PrintLine(_("Dateien werden kopiert..."));
    if (!CopyFiles()) {
        if (Shows())
            PrintLine(_("Installation abgebrochen. Dateien und Einstellungen werden entfernt"));
        Uninstall();
        RemoveProduct();
        return ExitCopy;
    }

    if (Shows()) PrintLine(_("Nacharbeiten werden durchgeführt..."));
    if (!PostInstall()) return ExitPostInstall;

    if (Shows())
        PrintLine(
            ExpandPlaceholders(_("<OEMPRODUCT> wurde vollständig installiert und gestartet")));
    return ExitDone;
}

int ConsoleInstaller::RunUninstall() {
    if (!EnterDeferredAbort(*this)) return ExitAborted;
    if (!Uninstall()) return ExitUninstall;
    if (!RemoveProduct()) return ExitUninstall;
    if (Shows())
        PrintLine(
            ExpandPlaceholders(_("<OEMPRODUCT> wurde vollständig von Ihrem System entfernt")));
    return ExitDone;
}
