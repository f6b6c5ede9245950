// The line templates of every generated file.
#pragma once

#include "deploy/script_writer.h"

extern const wxChar* const ServiceControlScript[];
extern const wxChar* const Makefile24Template[];
extern const wxChar* const KbuildMakefileTemplate[];
extern const wxChar* const ModuleBuildScript[];
extern const wxChar* const KernelInstalledHook[];
extern const wxChar* const KernelRemovedHook[];
extern const wxChar* const KernelInstallPlugin[];
extern const wxChar* const SystemdUnit[];
extern const wxChar* const InitScript[];

// The udev rules, written as they stand.
extern const char UdevRules[];
