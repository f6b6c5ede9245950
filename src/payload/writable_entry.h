// Which selected payload entries the copy writes: a file stored as one, under a name of its own.
#pragma once

#include <wx/zipstrm.h>

#include "core/run_plan.h"
#include "payload/entry_name.h"

// False for a directory entry, an entry stored as a link or anything else that is not a file, a
// name that would stand for the target directory itself or its parent, a name whose bytes are not
// UTF-8 or longer than a file name can be, and the record of temporary names. The payload check
// before any change and the copy itself ask the same question, so that a payload the copy would
// stop at is refused before an earlier installation is taken apart.
bool IsWritableEntry(const wxZipEntry& entry, const PayloadEntryName& name, const RunPlan& plan);
