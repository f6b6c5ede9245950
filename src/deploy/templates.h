// The line templates of every generated file.
#pragma once

#include "deploy/script_writer.h"

extern const wxChar* const ServiceControlScript[];
extern const wxChar* const Makefile24Template[];
extern const wxChar* const KbuildMakefileTemplate[];
extern const wxChar* const SystemdUnit[];
extern const wxChar* const InitScript[];

// The udev rules, written as they stand.
extern const char UdevRules[];
