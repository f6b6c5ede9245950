// The kernel tree's own configuration headers, which the module build replaces with the copies
// some distributions keep in /boot: kept whole before they are replaced, and given back.
#pragma once

#include <wx/string.h>

#include "core/setup_log.h"

// Replaces each header the kernel tree of the release has with its /boot copy, once the tree's
// own file is kept below the product directory. A tree without the header takes its configuration
// from elsewhere, where a copy would only shadow it: it is left alone. Failures are logged; the
// build goes on with the tree as it is.
void ReplaceKernelConfigHeaders(const wxString& productDir, const wxString& release, SetupLog& log);

// Puts each kept header back where the tree still holds the /boot copy that replaced it. False
// when a kept header cannot go back (the tree's file changed since, or the move failed): it stays
// kept, and the reason is logged.
[[nodiscard]] bool RestoreKernelConfigHeaders(const wxString& productDir, SetupLog& log);
