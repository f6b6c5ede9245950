// Generated text files from constant line templates.
#pragma once

#include <wx/string.h>

#include <string>

#include "core/setup_log.h"

// A line template: lines without their endings, closed by a null entry.
using ScriptTemplate = const wxChar* const*;

// Scripts and the Makefile are executable; systemd warns about a unit file that is.
constexpr int ScriptMode = 0755;
constexpr int UnitFileMode = 0644;

// The text of a template, UTF-8 without a byte-order mark, every line ended by a line feed:
// "##OEMPATH##" becomes productDir, "##STARTLEVELS##" and "##STOPLEVELS##" the service's start
// and stop run levels ("2 3 5"), "##STARTLEVELCASE##" the start levels as a shell pattern
// ("2|3|5").
std::string ScriptText(ScriptTemplate lines, const wxString& productDir);

// Writes path from the template's text for productDir, with mode. False
// when the file could not be written whole: the path keeps what it had, the reason is on
// standard error and, given a log, "Failed to create script PATH" is logged.
bool CreateScript(const wxString& path, ScriptTemplate lines, const wxString& productDir,
                  SetupLog* log, int mode = ScriptMode);
