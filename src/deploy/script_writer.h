// Generated text files from constant line templates.
#pragma once

#include <wx/string.h>

#include "core/setup_log.h"

// A line template: lines without their endings, closed by a null entry.
using ScriptTemplate = const wxChar* const*;

// Scripts and the Makefile are executable; systemd warns about a unit file that is.
constexpr int ScriptMode = 0755;
constexpr int UnitFileMode = 0644;

// Writes path from the template with every "##OEMPATH##" replaced by productDir, with mode. False
// when the file could not be written whole: the path keeps what it had, the reason is on
// standard error and, given a log, "Failed to create script PATH" is logged.
bool CreateScript(const wxString& path, ScriptTemplate lines, const wxString& productDir,
                  SetupLog* log, int mode = ScriptMode);
