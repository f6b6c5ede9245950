// Language choice and message catalogs of the run.
#pragma once

#include <wx/intl.h>
#include <wx/string.h>

void InitLocale(wxLocale& locale, const wxString& sourceDir);
