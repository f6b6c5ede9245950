// Reading a manifest for mkpayload, with every bad line reported as FILE:LINE.
#pragma once

#include <vector>

#include "payload/manifest.h"
#include "tools/command_line.h"

// The manifest's entries, or false after each fault was reported on standard error.
bool ReadReportedManifest(const ToolOptions& options, std::vector<ManifestEntry>& entries);
