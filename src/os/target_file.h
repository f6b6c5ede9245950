// A payload file being written at its target path: creation, block writes, times, close.
#pragma once

#include <wx/string.h>

#include <ctime>

class TargetFile {
  public:
    TargetFile() = default;
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;
    ~TargetFile();

    // Creates the file, or truncates an existing one, which keeps its own permission bits; a
    // new file gets the permission bits of mode less the umask. A symbolic link at the path is
    // refused, never written through. Failures are reported on standard error.
    bool Create(const wxString& path, int mode);

    // Writes the whole block; false on a short write or an error.
    bool Write(const char* data, size_t size);

    // Sets access and modification time; a failure is ignored.
    void SetTimes(time_t when);

    // False when the system reports a delayed write error.
    bool Close();

  private:
    wxString Path;
    int Descriptor = -1;
};
