// The free and needed space shown before an interactive installation.
#pragma once

#include <wx/longlong.h>
#include <wx/string.h>

wxString FormatSize(wxLongLong_t bytes);

// Free bytes on the file system of dir or of its nearest existing ancestor; 0 on failure.
wxLongLong_t AvailableSpace(const wxString& dir);
