// The installer's process entry: the standard descriptors and SIGPIPE are settled, the launcher's
// copy of the program removed (and the package path it named kept for the run), and the arguments
// decoded as file names, before the application frame opens anything.
#include <wx/app.h>

#include "app/command_line.h"
#include "app/launcher_copy.h"
#include "app/process_guard.h"
#include "app/setup_app.h"
#include "os/entry_kind.h"

wxIMPLEMENT_APP_NO_MAIN(SetupApp);

int main(int argc, char** argv) {
    UseUtf8FileNames();
    OpenMissingStandardDescriptors();
    // Without /dev/null a closed standard descriptor is a pipe without a reader: from here on a
    // write to it fails instead of ending the run.
    SurviveBrokenPipe();
    SetupApp::SetLauncherStart(RemoveLauncherCopy());
    FileNameArguments arguments(argc, argv);
    SetupApp::SetUndecodableArgument(arguments.Undecodable());
    return wxEntry(argc, arguments.Argv());
}
