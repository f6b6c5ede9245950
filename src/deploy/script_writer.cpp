// Script writer.
// Placeholder until the real phase lands.
#include "deploy/script_writer.h"

bool CreateScript(const wxString&, ScriptTemplate, const wxString&, FILE*) { return false; }
