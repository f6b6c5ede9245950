// Translations that serve as printf formats.
#pragma once

#include <wx/string.h>

#include <vector>

// The conversions of a printf format, in order, each as written ("%s", "%-5d"); "%%" is text and
// not among them. One cut short at the end of the format counts as written.
std::vector<wxString> FormatConversions(const wxString& format);

// The format to use for a message identifier: its translation when that has exactly the
// identifier's conversions in the same order, else the identifier itself. A catalog from outside
// this build (an OEM's own wording, a damaged copy) must never make a formatting call read
// arguments that were not passed, or write through one.
wxString TranslatedFormat(const wchar_t* identifier);
