// Writing one payload file through the C library, so that the link refusal and the error of every
// block are under the copy's control.
#include "os/target_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/log.h>

#include <cerrno>

#include "os/file_io.h"

TargetFile::~TargetFile() {
    Close();
}

bool TargetFile::Create(const wxString& path, int mode) {
    Close();
    Path = path;
    Descriptor = open(path.fn_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                      mode & PermissionBits);
    if (Descriptor < 0) wxLogSysError(wxT("can't create file '%s'"), path);
    return Descriptor >= 0;
}

bool TargetFile::Write(const char* data, size_t size) {
    if (WriteAll(Descriptor, data, size)) return true;
    if (errno != 0) wxLogSysError(wxT("can't write to file '%s'"), Path);
    return false;
}

void TargetFile::SetTimes(time_t when) {
    if (Descriptor < 0 || when == static_cast<time_t>(-1)) return;
    timespec times[2] = {{when, 0}, {when, 0}};
    if (futimens(Descriptor, times) != 0) wxLogSysError(wxT("can't set times of '%s'"), Path);
}

bool TargetFile::Close() {
    if (Descriptor < 0) return true;
    int result = close(Descriptor);
    Descriptor = -1;
    if (result != 0 && errno != EINTR) {
        wxLogSysError(wxT("can't close file '%s'"), Path);
        return false;
    }
    return true;
}
