// Registration of the driver as a system service, with the kernel hooks and one start.
#pragma once

#include "core/run_plan.h"
#include "core/setup_log.h"

// Nothing here changes the post-installation result: the module is built by now. True when the
// driver was started: the start ran and succeeded.
bool RegisterService(const RunPlan& plan, SetupLog& log);
