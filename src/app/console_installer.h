// The console form of the installer: its user-interface hooks, the run frame and the driver.
#pragma once

#include <optional>

#include "app/run_lock.h"
#include "core/installer.h"

class ConsoleInstaller : public Installer {
  public:
    using Installer::Installer;

    bool UICopyFiles(const wxString& name, int index, int total) override;
    void ShowError(const wxString& message, const wxString& caption) override;
    int Run(const wxString& oemDir) override;

  private:
    int RunPhases(const wxString& oemDir);
    int RunInstall();
    int RunUninstall();

    // Steps of the dialogue before the confirmation: an exit status when the run ends there.
    std::optional<int> AcceptKernelCheck();
    std::optional<int> ChooseComponents();
    std::optional<int> ConfirmInstallation();
    std::optional<int> TakeRunLock();

    int TakeBackCopy();
    // One translated line, unless the run is quiet.
    void Say(const wchar_t* message);
    bool Shows() const { return RunOptions.Level != Quiet; }

    RunLock Lock;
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
