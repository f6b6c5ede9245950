// The post-installation phase: everything the installation needs besides the payload.
#pragma once

#include "core/run_plan.h"
#include "core/setup_log.h"

struct PostInstallResult {
    // False when the uninstaller, the service control script, a system file's backup or the
    // driver build failed; every step is attempted all the same.
    bool Ok = false;
    // The driver was started: its start ran and succeeded. Not so without the driver component,
    // without a way to register the service, or where the administrator's unit or init script
    // stands at the service's name.
    bool Started = false;
};

PostInstallResult PostInstall(const RunPlan& plan, SetupLog& log);
