// The application object: start-up of the one run, and its exit status.
#pragma once

#include <wx/app.h>
#include <wx/intl.h>

#include "app/launcher_copy.h"

class SetupApp : public wxAppConsole {
  public:
    // What the launcher left, found by main before the application exists.
    static void SetLauncherStart(const LauncherStart& start) { Launcher = start; }

    ~SetupApp() override;
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

  private:
    static inline LauncherStart Launcher;
    wxLocale Locale;
    // What the one run ends with, handed to the system when the application returns.
    int RunExitStatus = 0;
};
