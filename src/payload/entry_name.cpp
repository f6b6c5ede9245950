// Entry names.
// Placeholder until the real phase lands.
#include "payload/entry_name.h"

bool ParseEntryName(const wxString&, PayloadEntryName&) { return false; }
bool IsSelected(const PayloadEntryName&, int, int, size_t) { return false; }
