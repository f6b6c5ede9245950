// The command runner: one command line, no shell, output captured into the setup log.
#pragma once

#include <wx/string.h>

#include <cstdio>

int Exec(const wxString& commandLine, FILE* log);
