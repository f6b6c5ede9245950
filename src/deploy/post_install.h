// The post-installation phase: everything the installation needs besides the payload.
#pragma once

#include "core/run_plan.h"
#include "core/setup_log.h"

// False when the uninstaller, the service control script, a system file's backup or the driver
// build failed; every step is attempted all the same.
bool PostInstall(const RunPlan& plan, SetupLog& log);
