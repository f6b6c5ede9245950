// The installer's process entry: the standard descriptors and SIGPIPE are settled, and the
// launcher's copy of the program removed, before the application frame opens anything.
#include <wx/app.h>

#include "app/launcher_copy.h"
#include "app/process_guard.h"
#include "app/setup_app.h"

wxIMPLEMENT_APP_NO_MAIN(SetupApp);

int main(int argc, char** argv) {
    OpenMissingStandardDescriptors();
    RemoveLauncherCopy();
    SurviveBrokenPipe();
    return wxEntry(argc, argv);
}
