// The uncompressed size of the payload entries a run plan selects.
#pragma once

#include <wx/longlong.h>

#include <optional>

#include "core/run_plan.h"

// Nothing when the payload cannot be opened or its central directory does not read whole.
std::optional<wxLongLong_t> PayloadSize(const RunPlan& plan);
