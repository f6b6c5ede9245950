// The application object: start-up of the one run, and its exit status.
#pragma once

#include <wx/app.h>
#include <wx/intl.h>

class SetupApp : public wxAppConsole {
  public:
    ~SetupApp() override;
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

  private:
    wxLocale Locale;
    // What the one run ends with, handed to the system when the application returns.
    int RunExitStatus = 0;
};
