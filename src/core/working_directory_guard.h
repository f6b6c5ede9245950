// Puts the working directory back at the end of a scope that changes it.
#pragma once

#include <wx/string.h>

#include "core/setup_log.h"

class WorkingDirectoryGuard {
  public:
    // Remembers the working directory; a failure to go back to it is logged to log.
    explicit WorkingDirectoryGuard(SetupLog& log);
    WorkingDirectoryGuard(const WorkingDirectoryGuard&) = delete;
    WorkingDirectoryGuard& operator=(const WorkingDirectoryGuard&) = delete;
    ~WorkingDirectoryGuard();

  private:
    SetupLog& Log;
    wxString Remembered;
};
