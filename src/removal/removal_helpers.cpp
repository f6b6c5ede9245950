// Removal helpers.
// Placeholder until the real phase lands.
#include "removal/removal_helpers.h"

void RemoveIfExists(const wxString&) {}
void RestoreFiles(const wxString&, const wxString&, const wxString&) {}
void RemoveTree(const wxString&) {}
