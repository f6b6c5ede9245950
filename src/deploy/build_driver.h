// Choices of the kernel module build that do not need the system.
#pragma once

#include <wx/string.h>

#include "deploy/script_writer.h"

// The Makefile for a kernel release: the 2.4 series has its own, every other release uses the
// kernel's build system.
ScriptTemplate MakefileTemplateFor(const wxString& kernelRelease);
