// The product directory and the payload's target directories, by directory number.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// "/usr/lib/" followed by the product's short name; nothing changes it.
wxString ProductDirectory();

// The five target directories of the payload: the empty one (the installer's working
// directory), the product directory and its "de", "en" and "build".
wxArrayString PayloadTargetDirs(const wxString& productDir);
