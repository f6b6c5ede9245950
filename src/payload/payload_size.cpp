// The uncompressed size of the payload entries this installation selects, and which of them the
// copy is sure to fail on.
#include "payload/payload_size.h"

#include <limits>

#include "core/installation_layout.h"
#include "core/payload_format.h"
#include "core/source_dir.h"
#include "payload/payload_archive.h"
#include "payload/writable_entry.h"

// Sizes come from the central directory alone; nothing is decompressed. An entry the copy would
// fail on is left out of the figure, so it stays bounded by the archive's length; the sum still
// stops at the largest count rather than wrap around.
std::optional<PayloadSurvey> SurveyPayload(const RunPlan& plan) {
    PayloadArchive payload(SourcePath(PayloadFileName));
    if (!payload.IsOpen()) return std::nullopt;
    PayloadSurvey survey;
    PayloadEntryName name;
    while (std::unique_ptr<wxZipEntry> entry = payload.NextEntry()) {
        if (!SelectEntry(*entry, plan.Components, plan.Platform, plan.TargetDirs, name)) continue;
        // The target path is made only for a refusal: most entries need none.
        auto target = [&] {
            return EntryTargetPath(plan.TargetDirs[name.Directory], name.FileName);
        };
        if (!IsWritableEntry(*entry, name, plan)) {
            survey.Refusals.push_back(
                wxString::Format(wxT("Couldn't create file %s"), Shown(target())));
            continue;
        }
        if (!payload.MayRead(*entry)) {
            survey.Refusals.push_back(wxString::Format(wxT("Couldn't read file %s"), target()));
            continue;
        }
        const wxLongLong_t size = entry->GetSize();
        if (size <= 0) continue;
        const wxLongLong_t total = survey.Size;
        survey.Size = size > std::numeric_limits<wxLongLong_t>::max() - total
                          ? std::numeric_limits<wxLongLong_t>::max()
                          : total + size;
    }
    if (payload.WalkBrokeOff()) return std::nullopt;
    return survey;
}

std::optional<wxLongLong_t> PayloadSize(const RunPlan& plan) {
    const std::optional<PayloadSurvey> survey = SurveyPayload(plan);
    if (!survey) return std::nullopt;
    return survey->Size;
}
