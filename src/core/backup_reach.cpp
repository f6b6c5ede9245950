// Grouping the backup rows by the directory each one really reaches, and choosing its owner.
#include "core/backup_reach.h"

#include <cstring>

namespace {

bool RowIsWide(const BackupRow& row, bool wideMachine) {
    switch (row.Kind) {
        case BackupKind::MachineLibraries:
            return wideMachine;
        case BackupKind::WideLibraries:
            return true;
        case BackupKind::NarrowLibraries:
        case BackupKind::Headers:
            break;
    }
    return false;
}

// Lower is preferred: the directory a machine's own libraries live in is its main one, whatever
// else reaches it; otherwise the row of the machine's word size speaks for it.
int OwnerRank(const BackupRow& row, bool wideMachine) {
    if (row.Kind == BackupKind::MachineLibraries) return 0;
    return RowIsWide(row, wideMachine) == wideMachine ? 1 : 2;
}

bool SameGroup(const BackupRow& a, const std::optional<DirectoryIdentity>& dirA, const BackupRow& b,
               const std::optional<DirectoryIdentity>& dirB) {
    return dirA && dirB && *dirA == *dirB && std::wcscmp(a.Pattern, b.Pattern) == 0;
}

}  // namespace

std::vector<RowReach> AssignReach(const std::vector<const BackupRow*>& rows,
                                  const std::vector<std::optional<DirectoryIdentity>>& dirs,
                                  bool wideMachine) {
    std::vector<RowReach> reach;
    for (size_t i = 0; i < rows.size(); ++i) {
        const BackupRow& row = *rows[i];
        Reach how = dirs[i] ? Reach::Own : Reach::Missing;
        for (size_t j = 0; j < rows.size() && how == Reach::Own; ++j) {
            if (j == i || !SameGroup(row, dirs[i], *rows[j], dirs[j])) continue;
            const int mine = OwnerRank(row, wideMachine);
            const int theirs = OwnerRank(*rows[j], wideMachine);
            if (theirs < mine || (theirs == mine && j < i)) how = Reach::Shared;
        }
        reach.push_back({&row, how, RowIsWide(row, wideMachine)});
    }
    return reach;
}

std::vector<RowReach> CurrentBackupReach(bool wideMachine) {
    std::vector<const BackupRow*> rows;
    std::vector<std::optional<DirectoryIdentity>> dirs;
    for (const BackupRow& row : BackupTable) {
        if (row.Made != Age::Current) continue;
        rows.push_back(&row);
        dirs.push_back(IdentifyDirectory(row.SystemDir));
    }
    return AssignReach(rows, dirs, wideMachine);
}
