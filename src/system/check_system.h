// The prerequisite checks that open every run, and the run plan they decide.
#pragma once

#include <wx/string.h>

#include "core/run_plan.h"
#include "core/setup_log.h"

// What is missing for the driver is logged and takes the driver out of the plan's components.
RunPlan CheckSystem(const wxString& oemDir, SetupLog& log);
