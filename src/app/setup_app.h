// The application object: start-up of the one run, and its exit status.
#pragma once

#include <wx/app.h>
#include <wx/intl.h>

#include <optional>
#include <string>

#include "app/launcher_copy.h"

class SetupApp : public wxAppConsole {
  public:
    // What the launcher left, found by main before the application exists.
    static void SetLauncherStart(const LauncherStart& start) { Launcher = start; }
    // An argument that is not a name in the locale's encoding, found by main.
    static void SetUndecodableArgument(const std::optional<std::string>& argument) {
        Undecodable = argument;
    }

    ~SetupApp() override;
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

  private:
    bool NoPackage(const wxString& reason);

    static inline LauncherStart Launcher;
    static inline std::optional<std::string> Undecodable;
    wxLocale Locale;
    // What the one run ends with, handed to the system when the application returns.
    int RunExitStatus = 0;
};
