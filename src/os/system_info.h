// What the running system says about itself: the user, the time, the kernel and free space.
#pragma once

#include <wx/longlong.h>
#include <wx/string.h>

#include <ctime>

// True when the effective user is the administrator.
bool IsAdministrator();

time_t CurrentTime();

// What "uname -r" and "uname -m" print first; empty when the command fails or prints nothing.
// Neither the command nor its output reaches the setup log.
wxString KernelReleaseName();
wxString MachineName();

// Free bytes for the administrator on the file system of dir, which must exist; false with the
// toolkit's reason on standard error when they cannot be had.
[[nodiscard]] bool FreeDiskSpace(const wxString& dir, wxLongLong_t& bytes);
