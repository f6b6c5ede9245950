// The console installer: the run frame, the dialogue and the phase driver.
#pragma once

#include <optional>

#include "app/run_lock.h"
#include "branding/branding.h"
#include "core/run_options.h"
#include "core/run_plan.h"
#include "core/setup_log.h"
#include "payload/payload_size.h"

class ConsoleInstaller {
  public:
    ConsoleInstaller(const RunOptions& options, Branding& branding, SetupLog& log);
    ConsoleInstaller(const ConsoleInstaller&) = delete;
    ConsoleInstaller& operator=(const ConsoleInstaller&) = delete;

    // The one run: the exit status.
    int Run(const wxString& oemDir);

    // The copy's progress: names the file unless the run is quiet, and lets the copy go on
    // unless an abort was asked for since the confirmation.
    bool AnnounceCopy(const wxString& name);

  private:
    int RunPhases(const wxString& oemDir);
    int RunInstall();
    int RunUninstall();

    // Steps of the dialogue before the confirmation: an exit status when the run ends there.
    std::optional<int> AcceptKernelCheck();
    std::optional<int> ChooseComponents();
    std::optional<int> ConfirmInstallation();
    std::optional<int> CheckPayload();
    std::optional<int> TakeRunLock();

    // What the copy will install; nothing when the payload does not read.
    const std::optional<PayloadSurvey>& SurveyedPayload();

    int TakeBackCopy();
    void ReportInstalled(bool started);
    // One translated line, unless the run is quiet.
    void Say(const wchar_t* message);
    bool Shows() const { return Options.Level != Quiet; }

    const RunOptions Options;
    Branding& ProductBranding;
    SetupLog& Log;
    // Decided by the system check; the component choice may take components away.
    RunPlan Plan;
    RunLock Lock;
    // The payload's central directory is read once a run, by the first that asks.
    bool PayloadRead = false;
    std::optional<PayloadSurvey> Payload;
};

// Exit statuses of a run.
enum ExitStatus : int {
    ExitDone = 0,
    ExitNotRoot = 1,
    ExitKernelCheck = 2,
    ExitDeclined = 3,
    ExitPreInstall = 4,
    ExitCopy = 5,
    ExitPostInstall = 6,
    ExitUninstall = 7,
    ExitAborted = 8,
    ExitLockRefused = 9,
};
