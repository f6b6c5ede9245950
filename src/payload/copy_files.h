// The payload copy: every selected entry of "data.zip" into its target directory.
#pragma once

#include <wx/string.h>

#include <functional>

#include "core/run_plan.h"
#include "core/setup_log.h"

// Told of each selected entry before it is copied: its name as shown, its index among the
// archive's entries and their declared number. The copy stops, failed, when it answers false.
using CopyProgress = std::function<bool(const wxString& name, int index, int total)>;

// False when an entry could not be written or read, or the payload could not be read whole.
bool CopyFiles(const RunPlan& plan, SetupLog& log, const CopyProgress& progress);
