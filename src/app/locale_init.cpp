// Language choice and catalogs.
// Placeholder until the real phase lands.
#include "app/locale_init.h"

void InitLocale(wxLocale& locale, const wxString& sourceDir) {}
