// The process's working directory.
#pragma once

#include <wx/string.h>

// Empty when the system cannot say.
wxString CurrentDirectory();

// False when the directory cannot be entered, the toolkit's reason on standard error; the working
// directory then stays.
[[nodiscard]] bool ChangeDirectory(const wxString& dir);
