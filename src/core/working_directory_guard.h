// Puts the working directory back at the end of a scope that changes it.
#pragma once

#include <wx/string.h>

#include <cstdio>

class WorkingDirectoryGuard {
  public:
    // Remembers the working directory; a failure to go back to it is logged to log.
    explicit WorkingDirectoryGuard(FILE* log);
    WorkingDirectoryGuard(const WorkingDirectoryGuard&) = delete;
    WorkingDirectoryGuard& operator=(const WorkingDirectoryGuard&) = delete;
    ~WorkingDirectoryGuard();

  private:
    FILE* Log;
    wxString Remembered;
};
