// The uncompressed size of the payload entries a run plan selects.
#pragma once

#include <wx/longlong.h>

#include "core/run_plan.h"

wxLongLong_t PayloadSize(const RunPlan& plan);
