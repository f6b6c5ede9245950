// mkpayload's command line: what to do, with which files.
#pragma once

#include <wx/string.h>

#include <optional>

#include "core/installation_layout.h"
#include "payload/payload_listing.h"

enum class ToolMode { Build, List, Package, Check, Help, Version };

struct ToolOptions {
    ToolMode Mode = ToolMode::Build;
    wxString Manifest;  // Build, Package
    wxString Output = PayloadFileName;
    wxString Root;
    wxString Archive;     // List
    wxString PackageDir;  // Package, Check
    wxString Title;       // Package
    bool AllowWorkingDirectory = false;
    std::optional<PayloadSelection> Selection;  // List
};

// Reads argv into options. False with a one-line usage error (without the program name) when
// the command line is wrong.
bool ParseCommandLine(int argc, char** argv, ToolOptions& options, wxString& usageError);

extern const char HelpText[];
extern const char UsageHint[];  // the line after a usage error
wxString VersionText();
