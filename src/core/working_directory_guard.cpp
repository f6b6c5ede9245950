// The working directory's return at the end of a scope, logged when it fails.
#include "core/working_directory_guard.h"

#include "core/setup_log.h"
#include "os/working_directory.h"

WorkingDirectoryGuard::WorkingDirectoryGuard(SetupLog& log)
    : Log(log), Remembered(CurrentDirectory()) {}

// The run goes on from wherever it is; only the log tells.
WorkingDirectoryGuard::~WorkingDirectoryGuard() {
    if (!ChangeDirectory(Remembered)) {
        Log.Write(wxString::Format(wxT("couldn't cd to %s"), Remembered));
    }
}
