// Size figures.
// Placeholder until the real phase lands.
#include "system/size_figures.h"

wxString FormatSize(wxLongLong_t bytes) { return wxString::Format("%lldkB", (long long)((bytes + 1023) / 1024)); }
wxLongLong_t AvailableSpace(const wxString&) { return 0; }
