// Uninstall: the removal of the installation, then of the product directory.
#pragma once

#include "core/run_plan.h"
#include "core/setup_log.h"
#include "removal/pre_install.h"

// The OEM file, then what PreInstall removes, with its outcome.
RemovalOutcome Uninstall(const RunPlan& plan, SetupLog& log);

// The product's configuration file belongs to the installed product's tools or the
// administrator: an uninstall takes it away, the take-back of a failed copy, which never made
// it, keeps it.
enum class ConfigurationFile { Remove, Keep };

// The product directory, and the configuration file unless kept; false when the directory could
// not be removed completely, a link at its place included.
bool RemoveProduct(const RunPlan& plan, SetupLog& log, ConfigurationFile configuration);
