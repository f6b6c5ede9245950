// Removal of a previous installation before this one is put in place.
#pragma once

#include "core/run_plan.h"
#include "core/setup_log.h"

// False only when a backup of the system's own files could not be put back.
bool PreInstall(const RunPlan& plan, SetupLog& log);
