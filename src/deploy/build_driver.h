// The kernel module build, a step of the post-installation, and its choices that do not need
// the system.
#pragma once

#include <wx/string.h>

#include "core/run_plan.h"
#include "core/setup_log.h"
#include "deploy/script_writer.h"

// The kernel module build's outcome. A Makefile that could not be written does not stop the
// build (an older one may serve), but the installation then counts as failed.
enum class DriverBuild { Built, BuiltWithoutMakefile, Failed };

// Builds the module for the plan's kernel release in the product's build directory. Leaves the
// working directory at the build directory once it gets there; the caller puts it back.
DriverBuild BuildDriver(const RunPlan& plan, SetupLog& log);

// The Makefile for a kernel release: the 2.4 series has its own, every other release uses the
// kernel's build system.
ScriptTemplate MakefileTemplateFor(const wxString& kernelRelease);
