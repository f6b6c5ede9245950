// Command runner.
// Placeholder until the real phase lands.
#include "removal/exec.h"

int Exec(const wxString&, FILE*) { return -1; }
