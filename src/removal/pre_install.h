// Removal of a previous installation before this one is put in place.
#pragma once

#include "core/run_plan.h"
#include "core/setup_log.h"

// What a removal achieved.
struct RemovalOutcome {
    // Every backup of the system's own files is back. Those that are not stay in the backup tree,
    // and the product directory that holds it must stay too.
    bool BackupsRestored;
    // Nothing the installation made outside the product directory is left; whatever is, the log
    // names.
    bool NothingLeftOutside;
};

// Before an installation only the backups decide whether it may go on; what is left outside is in
// the log.
RemovalOutcome PreInstall(const RunPlan& plan, SetupLog& log);
