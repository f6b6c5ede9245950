// Backup rows grouped by the directory they reach: each directory is worked on by one row only,
// the one that speaks for it, whatever the machine's layout.
#include "core/backup_reach.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<const BackupRow*> CurrentRows() {
    std::vector<const BackupRow*> rows;
    for (const BackupRow& row : BackupTable) {
        if (row.Made == Age::Current) rows.push_back(&row);
    }
    return rows;
}

// One letter per row, in table order: O owns, S shared with another row, M missing; then w for
// 64-bit libraries where the row owns a library directory.
std::string Describe(const std::vector<RowReach>& reach) {
    std::string text;
    for (const RowReach& row : reach) {
        text += row.How == Reach::Own ? 'O' : row.How == Reach::Shared ? 'S' : 'M';
        if (row.How == Reach::Own && row.Row->Kind != BackupKind::Headers && row.Wide) text += 'w';
        text += ' ';
    }
    return text;
}

std::optional<DirectoryIdentity> Dir(int inode) {
    if (inode == 0) return std::nullopt;
    return DirectoryIdentity{1, static_cast<ino_t>(inode)};
}

TEST(BackupReach, RowsReachingOneDirectoryAreOne) {
    const std::vector<const BackupRow*> rows = CurrentRows();
    // The rows must be the header row and the three library rows in this order for the table.
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(wxString(rows[0]->SystemDir), wxT("/usr/include"));
    ASSERT_EQ(wxString(rows[1]->SystemDir), wxT("/usr/lib32"));
    ASSERT_EQ(wxString(rows[2]->SystemDir), wxT("/usr/lib64"));
    ASSERT_EQ(wxString(rows[3]->SystemDir), wxT("/usr/lib"));
    struct Case {
        const char* layout;
        int include, lib32, lib64, lib;  // the directory each name leads to; 0: none
        bool wideMachine;
        const char* expected;
    };
    const Case cases[] = {
        {"every directory its own, x86_64", 1, 2, 3, 4, true, "O O Ow Ow "},
        {"every directory its own, i386", 1, 2, 3, 4, false, "O O Ow O "},
        {"lib64 a link to lib, x86_64", 1, 2, 4, 4, true, "O O S Ow "},
        {"lib32 a link to lib, x86_64", 1, 4, 3, 4, true, "O S Ow Ow "},
        {"lib64 a link to lib, i386", 1, 0, 4, 4, false, "O M S O "},
        {"lib32 and lib64 one directory apart from lib, x86_64", 1, 2, 2, 4, true, "O S Ow Ow "},
        {"lib32 and lib64 one directory apart from lib, i386", 1, 2, 2, 4, false, "O O S O "},
        {"all three library names one directory", 1, 4, 4, 4, true, "O S S Ow "},
        {"no lib32, no lib64, i386", 1, 0, 0, 4, false, "O M M O "},
        {"no include directory", 0, 2, 3, 4, true, "M O Ow Ow "},
        // Another pattern in the same directory takes nothing from the libraries.
        {"include the same directory as lib", 4, 2, 3, 4, true, "O O Ow Ow "},
    };
    for (const Case& c : cases) {
        const std::vector<std::optional<DirectoryIdentity>> dirs = {Dir(c.include), Dir(c.lib32),
                                                                    Dir(c.lib64), Dir(c.lib)};
        EXPECT_EQ(Describe(AssignReach(rows, dirs, c.wideMachine)), c.expected) << c.layout;
    }
}

// Directories are told apart by device and inode together.
TEST(BackupReach, AnotherDeviceIsAnotherDirectory) {
    const std::vector<const BackupRow*> rows = CurrentRows();
    const std::vector<std::optional<DirectoryIdentity>> dirs = {
        DirectoryIdentity{1, 1}, DirectoryIdentity{1, 2}, DirectoryIdentity{2, 4},
        DirectoryIdentity{1, 4}};
    EXPECT_EQ(Describe(AssignReach(rows, dirs, true)), "O O Ow Ow ");
}

}  // namespace
