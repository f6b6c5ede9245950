// Console output and the yes/no question.
#pragma once

#include <wx/string.h>

#include <cstdio>

// Standard output and input unless a test points them elsewhere.
void SetConsoleStreams(FILE* out, FILE* in);

void PrintLine(const wxString& text);
// The format is a fixed text or one from TranslatedFormat, never a translation as it came.
void PrintFormatted(const wxString& format, const wxString& argument);

// Asks until the answer is usable. At the end of input the answer is no (and the open line is
// ended). When a signal ends the wait, the answer is no as well and AbortSignalled() tells the
// caller why.
bool AskYesNo(const wxString& question);
