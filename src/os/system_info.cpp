// The running system's answers: user id, clock, the uname program and the file system's figures.
#include "os/system_info.h"

#include <unistd.h>
#include <wx/utils.h>

#include "os/command.h"

bool IsAdministrator() {
    return geteuid() == 0;
}

time_t CurrentTime() {
    return time(nullptr);
}

wxString KernelReleaseName() {
    return FirstOutputLine(wxT("uname -r"));
}

wxString MachineName() {
    return FirstOutputLine(wxT("uname -m"));
}

bool FreeDiskSpace(const wxString& dir, wxLongLong_t& bytes) {
    wxLongLong free = 0;
    if (!wxGetDiskSpace(dir, nullptr, &free)) return false;
    bytes = free.GetValue();
    return true;
}
