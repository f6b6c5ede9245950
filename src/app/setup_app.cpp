// Start-up: command line, source directory, locale, then the one run of the installer.
#include "app/setup_app.h"

#include <wx/log.h>

#include "app/console_installer.h"
#include "app/locale_init.h"
#include "app/run_options.h"
#include "app/source_dir.h"

SetupApp::~SetupApp() = default;

bool SetupApp::OnInit() {
    wxLog::SetActiveTarget(new wxLogStderr);
    CommandLine commandLine = ParseCommandLine(argc, argv);
    InitSourceDir(commandLine.SourceArg);
    InitLocale(Locale, GetSourceDir());
    {
        ConsoleInstaller installer(commandLine.Options);
        ExitStatus = installer.Run(commandLine.OemDir);
    }
    return true;
}

int SetupApp::OnRun() {
    return ExitStatus;
}

int SetupApp::OnExit() {
    delete wxLog::SetActiveTarget(nullptr);
    return wxAppConsole::OnExit();
}
