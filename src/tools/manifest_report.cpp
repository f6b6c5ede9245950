// Reporting the faults of a manifest.
#include "tools/manifest_report.h"

#include "tools/tool_output.h"

bool ReadReportedManifest(const ToolOptions& options, std::vector<ManifestEntry>& entries) {
    std::vector<ManifestError> errors;
    // Bad lines do not stop at the first: all errors are collected, then reported together.
    ReadManifest(options.Manifest, options.Root, entries, errors, options.AllowWorkingDirectory);
    for (const ManifestError& error : errors) {
        const wxString where = error.Line > 0
                                   ? wxString::Format("%s:%d", options.Manifest, error.Line)
                                   : options.Manifest;
        Complain(where + ": " + error.Message);
    }
    return errors.empty();
}
