// The run plan: what the system check decides for one run, and what every later phase reads.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

struct RunPlan {
    // Where the product goes, and the payload's target directories by directory number.
    wxString ProductDir;
    wxArrayString TargetDirs;
    // The directory of the OEM information file asked for on the command line; empty for the
    // package's own.
    wxString OemDir;
    // What is installed, as component and platform bits of the payload format. The component
    // choice of the dialogue may take components away.
    int Components = 0;
    int Platform = 0;
    // The running kernel's release, and whether its build headers are there: without them the
    // driver cannot be built.
    wxString KernelRelease;
    bool KernelHeadersFound = false;
};
