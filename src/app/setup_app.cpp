// Start-up: command line, source directory, locale, branding and setup log, then the one run
// of the installer.
#include "app/setup_app.h"

#include <wx/log.h>

#include <cstdio>

#include "app/command_line.h"
#include "app/console_installer.h"
#include "app/locale_init.h"
#include "branding/branding.h"
#include "core/setup_log.h"
#include "core/source_dir.h"
#include "os/entry_kind.h"
#include "os/system_info.h"

SetupApp::~SetupApp() = default;

// A run that has no package it can trust ends before anything is done or logged.
bool SetupApp::NoPackage(const wxString& reason) {
    wxLogError(wxT("%s"), reason);
    RunExitStatus = ExitCopy;
    return true;
}

bool SetupApp::OnInit() {
    // Progress lines appear as they happen, also when the output goes to a pipe or a file.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    wxLog::SetActiveTarget(new wxLogStderr);
    // A path whose bytes its text does not give back would name another file, which somebody
    // else may have made: the run takes no package from there.
    if (Undecodable) {
        return NoPackage(wxString::Format(
            wxT("Couldn't use the argument %s: it is not a UTF-8 name; nothing was changed"),
            ShownPath(*Undecodable)));
    }
    CommandLine commandLine = ParseCommandLine(argc, argv);
    const std::optional<wxString> source = SourceArgument(commandLine.SourceArg, Launcher);
    if (!source) {
        return NoPackage(
            wxT("Couldn't find the package directory the package's launcher started this "
                "program from; nothing was changed"));
    }
    if (!InitSourceDir(*source)) {
        return NoPackage(
            wxT("Couldn't use the directory of the program: its name is not UTF-8; nothing was "
                "changed"));
    }
    InitLocale(Locale, GetSourceDir());
    {
        const time_t startTime = CurrentTime();
        Branding branding = PackageBranding();
        SetupLog log(SetupLogPath(), startTime);
        ConsoleInstaller installer(commandLine.Options, branding, log);
        RunExitStatus = installer.Run(commandLine.OemDir);
    }
    return true;
}

int SetupApp::OnRun() {
    return RunExitStatus;
}

int SetupApp::OnExit() {
    delete wxLog::SetActiveTarget(nullptr);
    return wxAppConsole::OnExit();
}
