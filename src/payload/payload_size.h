// The uncompressed size of the payload entries a run plan selects, and the entries among them the
// copy is sure to fail on.
#pragma once

#include <wx/longlong.h>
#include <wx/string.h>

#include <optional>
#include <vector>

#include "core/run_plan.h"

struct PayloadSurvey {
    wxLongLong_t Size = 0;
    // What the copy would log for each selected entry it is sure to fail on: one it cannot write
    // as a file, or one it cannot read (a method other than stored or deflated, encrypted, or
    // numbers the archive cannot hold).
    std::vector<wxString> Refusals;
};

// Nothing when the payload cannot be opened or its central directory does not read whole.
std::optional<PayloadSurvey> SurveyPayload(const RunPlan& plan);
std::optional<wxLongLong_t> PayloadSize(const RunPlan& plan);
