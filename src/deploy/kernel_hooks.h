// The hooks through which the kernel packages rebuild the driver module for every kernel the
// machine installs, and take it away with the kernel.
#pragma once

#include <wx/string.h>

#include "core/installation_layout.h"
#include "core/setup_log.h"
#include "deploy/script_writer.h"

// The line template of a hook.
ScriptTemplate KernelHookTemplate(KernelHook hook);

// Writes every hook whose directory the machine has; a machine whose kernel packages call none
// of them gets none. False when a hook could not be written where its directory is.
bool WriteKernelHooks(const wxString& productDir, SetupLog& log);
