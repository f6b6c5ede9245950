// The console installer: the run frame with its signal handling, and the phase driver.
#include "app/console_installer.h"

#include <wx/intl.h>

#include "app/console.h"
#include "app/run_lock.h"
#include "core/abort_signal.h"
#include "core/installation_layout.h"
#include "core/message_format.h"
#include "core/messages.h"
#include "core/payload_format.h"
#include "core/source_dir.h"
#include "deploy/post_install.h"
#include "os/system_info.h"
#include "payload/copy_files.h"
#include "removal/pre_install.h"
#include "removal/uninstall.h"
#include "system/check_system.h"
#include "system/size_figures.h"

ConsoleInstaller::ConsoleInstaller(const RunOptions& options, Branding& branding, SetupLog& log)
    : Options(options), ProductBranding(branding), Log(log) {}

bool ConsoleInstaller::AnnounceCopy(const wxString& name) {
    if (Shows()) PrintFormatted(TranslatedFormat(Message::CopyingFile) + wxT("\n"), name);
    return CurrentAbortState() == AbortDeferred;
}

int ConsoleInstaller::Run(const wxString& oemDir) {
    ClearAbortSignal();
    InstallAbortHandler();
    int status = RunPhases(oemDir);
    // A signal recorded before the confirmation ends the run, also one that came after the
    // driver's last look, while a refusal was being shown.
    if (AbortSignalled()) status = ExitAborted;
    if (status == ExitAborted && Shows()) {
        PrintLine(wxT("\n"));
        Say(Message::Cancelled);
    }
    RestoreAbortHandler();
    return status;
}

// Until the confirmation a recorded signal ends the run; every step that can take time or wait
// for the user is followed by a look at it.
int ConsoleInstaller::RunPhases(const wxString& oemDir) {
    ReadProductTitle(ProductBranding, oemDir);
    Plan = CheckSystem(oemDir, Log);
    if (AbortSignalled()) return ExitAborted;
    if (Shows()) {
        PrintFormatted(TranslatedFormat(Message::Banner) + wxT("\n\n"),
                       ExpandPlaceholders(ProductBranding, wxT("<OEMPRODUCT>")));
    }
    if (!IsAdministrator()) {
        Say(Message::NotAdministrator);
        return ExitNotRoot;
    }
    return Options.Install ? RunInstall() : RunUninstall();
}

int ConsoleInstaller::RunInstall() {
    if (auto refusal = AcceptKernelCheck()) return *refusal;
    if (auto refusal = ChooseComponents()) return *refusal;
    if (auto refusal = ConfirmInstallation()) return *refusal;
    if (auto refusal = CheckPayload()) return *refusal;
    if (auto refusal = TakeRunLock()) return *refusal;
    if (!EnterDeferredAbort()) return ExitAborted;

    Say(Message::Preparing);
    if (!PreInstall(Plan, Log).BackupsRestored) return ExitPreInstall;
    Say(Message::Copying);
    auto announce = [this](const wxString& name, int, int) { return AnnounceCopy(name); };
    if (!CopyFiles(Plan, Log, announce)) return TakeBackCopy();
    Say(Message::Finishing);
    const PostInstallResult result = PostInstall(Plan, Log);
    if (!result.Ok) {
        if (Shows())
            PrintLine(wxString::Format(TranslatedFormat(Message::DriverFailed), Log.Path()));
        return ExitPostInstall;
    }
    if (Shows()) ReportInstalled(result.Started);
    return ExitDone;
}

int ConsoleInstaller::RunUninstall() {
    if (auto refusal = TakeRunLock()) return *refusal;
    if (!EnterDeferredAbort()) return ExitAborted;
    const RemovalOutcome removal = Uninstall(Plan, Log);
    // The product directory holds the backups that are not back.
    if (!removal.BackupsRestored) return ExitUninstall;
    const bool productRemoved = RemoveProduct(Plan, Log, ConfigurationFile::Remove);
    if (!productRemoved || !removal.NothingLeftOutside) return ExitUninstall;
    if (Shows()) PrintLine(ExpandPlaceholders(ProductBranding, _(Message::Removed)));
    return ExitDone;
}

// Without kernel headers the driver cannot be built: the user decides, or the force switch.
std::optional<int> ConsoleInstaller::AcceptKernelCheck() {
    if (Plan.KernelHeadersFound) return std::nullopt;
    if (Options.Level != Interactive) {
        if (Options.Force) return std::nullopt;
        Say(Message::Cancelled);
        return ExitKernelCheck;
    }
    PrintLine(_(Message::DriverNotInstallable));
    PrintLine(wxString::Format(TranslatedFormat(Message::SeeLogFile), Log.Path()));
    bool goOn = AskYesNo(_(Message::ContinueAnyway));
    if (AbortSignalled()) return ExitAborted;
    if (goOn) return std::nullopt;
    Say(Message::Cancelled);
    return ExitKernelCheck;
}

// The graphical tools come only with the switch of an unattended run; the console tools by
// answer or by switch.
std::optional<int> ConsoleInstaller::ChooseComponents() {
    if (Options.Level == Interactive || !Options.Gui) Plan.Components &= ~ComponentGuiTools;
    bool console = Options.Console;
    if (Options.Level == Interactive) {
        console = AskYesNo(_(Message::InstallConsoleTools));
        if (AbortSignalled()) return ExitAborted;
    }
    if (!console) Plan.Components &= ~ComponentConsoleTools;
    return std::nullopt;
}

// The figures are shown, not compared: a shortage of space does not stop the installation.
std::optional<int> ConsoleInstaller::ConfirmInstallation() {
    if (Options.Level != Interactive) return std::nullopt;
    wxLongLong_t available = AvailableSpace(Plan.ProductDir);
    const std::optional<PayloadSurvey>& payload = SurveyedPayload();
    wxLongLong_t needed = payload ? payload->Size : 0;
    if (AbortSignalled()) return ExitAborted;
    PrintLine(wxString::Format(TranslatedFormat(Message::SpaceFigures), FormatSize(available),
                               FormatSize(needed)) +
              wxT("\n"));
    bool confirmed = AskYesNo(_(Message::Confirm));
    if (AbortSignalled()) return ExitAborted;
    if (confirmed) return std::nullopt;
    Say(Message::Cancelled);
    return ExitDeclined;
}

// A payload that cannot be read, or that holds an entry the copy is sure to fail on, ends the run
// before anything changes: found by the copy, it would end it only after PreInstall had taken the
// earlier installation apart.
std::optional<int> ConsoleInstaller::CheckPayload() {
    const std::optional<PayloadSurvey>& payload = SurveyedPayload();
    if (AbortSignalled()) return ExitAborted;
    if (payload && payload->Refusals.empty()) return std::nullopt;
    if (!payload) {
        Log.Write(wxString::Format(wxT("Couldn't read payload %s"), SourcePath(PayloadFileName)));
    } else {
        for (const wxString& refusal : payload->Refusals) Log.Write(refusal);
    }
    Say(Message::Cancelled);
    return ExitCopy;
}

const std::optional<PayloadSurvey>& ConsoleInstaller::SurveyedPayload() {
    if (!PayloadRead) Payload = SurveyPayload(Plan);
    PayloadRead = true;
    return Payload;
}

// A second run changing the system at the same time would take apart what this one puts in
// place: it is waited for, and while waiting an interrupt still ends the run with nothing changed.
// A run never goes on without the lock: when it cannot be held, the run ends before any change.
std::optional<int> ConsoleInstaller::TakeRunLock() {
    const wxString path = RunLockPath();
    auto announce = [&] {
        Say(Message::WaitingForOtherRun);
        Log.Write(wxString::Format(wxT("Waiting for another run of the installer (%s)"), path));
    };
    RunLock::Outcome outcome = Lock.Acquire(path, announce);
    for (const wxString& repair : Lock.Mended()) Log.Write(repair);
    switch (outcome) {
        case RunLock::Outcome::Held:
            return std::nullopt;
        case RunLock::Outcome::Aborted:
            return ExitAborted;
        case RunLock::Outcome::Refused:
            break;
    }
    Log.Write(wxString::Format(wxT("Couldn't hold lock file %s: %s"), path, Lock.Refusal()));
    if (Shows())
        PrintLine(wxString::Format(TranslatedFormat(Message::LockRefused), path, Lock.Refusal()));
    return ExitLockRefused;
}

// Whatever the copy put in place goes again; how well that works does not change the status.
// The product directory stays when a backup in it could not be put back. The configuration
// file stays: this run never made it.
int ConsoleInstaller::TakeBackCopy() {
    Say(Message::CopyFailed);
    if (Uninstall(Plan, Log).BackupsRestored) {
        static_cast<void>(RemoveProduct(Plan, Log, ConfigurationFile::Keep));
    }
    return ExitCopy;
}

// The closing message says the driver was started only when it was; otherwise the log tells
// why not (no driver component, the administrator's unit or script kept, the start failed).
void ConsoleInstaller::ReportInstalled(bool started) {
    if (started) {
        PrintLine(ExpandPlaceholders(ProductBranding, _(Message::Installed)));
        return;
    }
    PrintLine(ExpandPlaceholders(ProductBranding, _(Message::InstalledNotStarted)));
    PrintLine(wxString::Format(TranslatedFormat(Message::SeeLogFile), Log.Path()));
}

void ConsoleInstaller::Say(const wchar_t* message) {
    if (Shows()) PrintLine(_(message));
}
