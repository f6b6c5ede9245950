// The installer's process entry: the standard descriptors and SIGPIPE are settled before the
// application frame opens anything.
#include <wx/app.h>

#include "app/process_guard.h"
#include "app/setup_app.h"

wxIMPLEMENT_APP_NO_MAIN(SetupApp);

int main(int argc, char** argv) {
    OpenMissingStandardDescriptors();
    SurviveBrokenPipe();
    return wxEntry(argc, argv);
}
