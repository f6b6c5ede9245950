// The home directory from HOME alone, the same in the static and the development build.
#include "os/home_directory.h"

#include <wx/utils.h>

wxString HomeDirectory() {
    wxString home;
    if (wxGetEnv(wxT("HOME"), &home) && home.StartsWith(wxT("/"))) return home;
    return wxT("/");
}
