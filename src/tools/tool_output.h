// mkpayload's output: text in the locale's encoding, and diagnostics that start with the
// program's name.
#pragma once

#include <wx/string.h>

#include <cstdio>

void Print(FILE* stream, const wxString& text);

// "mkpayload: MESSAGE" as one line on standard error.
void Complain(const wxString& message);

// "1 entry", "2 entries": count and the noun in the right number.
wxString CountOf(size_t count, const char* singular, const char* plural);
