// The home directory from HOME alone, the same in the static and the development build.
#include "os/home_directory.h"

#include <cstdlib>

#include "os/entry_kind.h"

wxString HomeDirectory() {
    const char* home = getenv("HOME");
    if (!home || home[0] != '/') return wxT("/");
    // A HOME that is not UTF-8 would name another directory.
    return PathFromBytes(home).value_or(wxT("/"));
}
