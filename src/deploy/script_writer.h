// Generated text files from constant line templates.
#pragma once

#include <wx/string.h>

#include <cstdio>

// A line template: lines without their endings, closed by a null entry.
using ScriptTemplate = const wxChar* const*;

// Writes path from the template with every "##OEMPATH##" replaced by productDir, mode 0755.
bool CreateScript(const wxString& path, ScriptTemplate lines, const wxString& productDir,
                  FILE* log);
