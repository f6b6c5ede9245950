// The installer's process entry.
#include "app/setup_app.h"

wxIMPLEMENT_APP_CONSOLE(SetupApp);
