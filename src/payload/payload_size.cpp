// The uncompressed size of the payload entries this installation selects.
#include "payload/payload_size.h"

#include <limits>

#include "core/installation_layout.h"
#include "core/source_dir.h"
#include "payload/payload_archive.h"

// Sizes come from the central directory alone; nothing is decompressed. An entry whose numbers
// cannot be true of the archive is left out (its copy fails), so the figure stays bounded by the
// archive's length; the sum still stops at the largest count rather than wrap around.
std::optional<wxLongLong_t> PayloadSize(const RunPlan& plan) {
    PayloadArchive payload(SourcePath(PayloadFileName));
    if (!payload.IsOpen()) return std::nullopt;
    wxLongLong_t total = 0;
    PayloadEntryName name;
    while (std::unique_ptr<wxZipEntry> entry = payload.NextEntry()) {
        if (!SelectEntry(*entry, plan.Components, plan.Platform, plan.TargetDirs, name) ||
            !payload.NumbersFit(*entry)) {
            continue;
        }
        wxLongLong_t size = entry->GetSize();
        if (size <= 0) continue;
        total = size > std::numeric_limits<wxLongLong_t>::max() - total
                    ? std::numeric_limits<wxLongLong_t>::max()
                    : total + size;
    }
    if (payload.WalkBrokeOff()) return std::nullopt;
    return total;
}
