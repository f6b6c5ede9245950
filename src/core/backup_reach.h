// Which directory each backup row reaches on this machine at this run: rows whose system
// directories are one directory (a link such as /usr/lib64 -> lib) are one, and only the row that
// owns that directory backs up, links and restores there.
#pragma once

#include <optional>
#include <vector>

#include "core/installation_layout.h"
#include "os/directory_identity.h"

enum class Reach {
    Own,      // the row works in its directory
    Shared,   // another row owns the directory this row's name leads to
    Missing,  // the name leads to no directory
};

struct RowReach {
    const BackupRow* Row;
    Reach How;
    // The libraries linked there are the 64-bit ones.
    bool Wide;
};

// Assigns each row, given the directory its name leads to, its reach. Among rows with one pattern
// reaching one directory the machine's main row owns it, else the row of the machine's word
// size, else the first in table order. Rows keep their order.
std::vector<RowReach> AssignReach(const std::vector<const BackupRow*>& rows,
                                  const std::vector<std::optional<DirectoryIdentity>>& dirs,
                                  bool wideMachine);

// The current rows of the backup table as their directories are now.
std::vector<RowReach> CurrentBackupReach(bool wideMachine);
