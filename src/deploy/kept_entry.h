// Entries at the installation's names that somebody else made: the installation writes over none
// of them.
#pragma once

#include <wx/string.h>

#include <functional>

#include "core/setup_log.h"

// True when an entry stands at path and made says it is not the installation's; the log then
// says "Kept PATH, which the installation did not make", followed by what keeping it means.
bool KeepsSomebodyElses(const wxString& path, const std::function<bool(const wxString&)>& made,
                        SetupLog& log, const wxString& consequence = wxString());
