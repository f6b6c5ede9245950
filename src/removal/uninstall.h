// Uninstall: the removal of the installation, then of the product directory.
#pragma once

#include "core/run_plan.h"
#include "core/setup_log.h"

// The OEM file, then what PreInstall removes; false as PreInstall is.
bool Uninstall(const RunPlan& plan, SetupLog& log);

// The product directory and the product's configuration file; false when the directory could
// not be removed completely.
bool RemoveProduct(const RunPlan& plan, SetupLog& log);
