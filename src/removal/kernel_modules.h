// Removal of what keeps the driver ready for every kernel: the kernel hooks and the module built
// for each release.
#pragma once

#include <wx/string.h>

#include "removal/installation_entries.h"

// The hooks go first, so that no kernel package calls into a product being taken apart; then
// each release's module. Whatever else lies in the driver directory is left to the removal of
// that directory. A hook that stays goes into leftovers.
void RemoveKernelHooksAndModules(const wxString& productDir, Leftovers& leftovers);

// The module of every release in the product's driver directory; a release directory reached
// through a link is not entered.
void RemoveReleaseModules(const wxString& productDir);
