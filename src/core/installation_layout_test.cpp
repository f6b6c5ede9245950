// The installation layout: whatever deployment makes, removal finds again.
#include "core/installation_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool Contains(const std::vector<wxString>& paths, const wxString& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// Deployment names its artefacts through its own accessors (the tool link of a name, the current
// rows, the backup row of a directory); removal walks the whole tables and the backup tree.
TEST(InstallationLayout, RemovalTakesAwayEveryArtefactDeploymentMakes) {
    const wxString product = ProductDirectory();
    std::vector<wxString> made;
    for (const wxChar* tool : ToolNames) made.push_back(ToolLink(tool));
    for (const wxString& path : PathsOf(InitScripts(), Age::Current)) made.push_back(path);
    for (const wxString& path : PathsOf(RcLinks(), Age::Current)) made.push_back(path);
    for (const BackupRow& row : BackupTable) {
        if (row.Made == Age::Current) made.push_back(product + row.BackupDir);
    }

    std::vector<wxString> removed = AllPaths(ToolLinks());
    for (const wxString& path : AllPaths(InitScripts())) removed.push_back(path);
    for (const wxString& path : AllPaths(RcLinks())) removed.push_back(path);
    const wxString backupTree = product + BackupTreeEntry;

    for (const wxString& path : made) {
        const bool inBackupTree = path == backupTree || path.StartsWith(backupTree + wxT("/"));
        EXPECT_TRUE(Contains(removed, path) || inBackupTree) << path;
    }
}

TEST(InstallationLayout, PathsAreBuiltFromTheShortName) {
    const std::vector<std::pair<wxString, wxString>> cases = {
        {ProductDirectory(), "/usr/lib/telvar"},
        {SystemdUnitPath(), "/etc/systemd/system/telvar.service"},
        {UdevRulesPath(), "/etc/udev/rules.d/10-telvar.rules"},
        {ConfigurationFilePath(), "/etc/.telvar.config"},
        {ToolLink("telconf"), "/usr/bin/telconf"},
        {RunLockName(), "/telvar.lock"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(path, expected);
}

// Deployment makes the K21 and S19 links of the current rows; removal also takes the K21 links of
// every other run level and the K08 links that earlier installations made.
TEST(InstallationLayout, RcLinksCurrentAndLegacy) {
    const std::vector<wxString> current = PathsOf(RcLinks(), Age::Current);
    const std::vector<wxString> expectedCurrent = {
        "/etc/rc0.d/K21telvar", "/etc/rc1.d/K21telvar", "/etc/rc4.d/K21telvar",
        "/etc/rc6.d/K21telvar", "/etc/rc2.d/S19telvar", "/etc/rc3.d/S19telvar",
        "/etc/rc5.d/S19telvar",
    };
    EXPECT_EQ(current, expectedCurrent);
    const std::vector<wxString> all = AllPaths(RcLinks());
    EXPECT_EQ(all.size(), 17u);
    for (int level = 0; level <= 6; ++level) {
        EXPECT_TRUE(Contains(all, wxString::Format("/etc/rc%d.d/K08telvar", level))) << level;
        EXPECT_TRUE(Contains(all, wxString::Format("/etc/rc%d.d/K21telvar", level))) << level;
    }
}

}  // namespace
