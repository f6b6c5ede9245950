// The installation layout: whatever deployment makes, removal finds again.
#include "core/installation_layout.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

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
        {KernelHookPath(KernelHook::Installed), "/etc/kernel/postinst.d/telvar"},
        {KernelHookPath(KernelHook::HeadersInstalled), "/etc/kernel/header_postinst.d/telvar"},
        {KernelHookPath(KernelHook::Removed), "/etc/kernel/postrm.d/telvar"},
        {KernelHookPath(KernelHook::Plugin), "/etc/kernel/install.d/50-telvar.install"},
        {ReleaseModuleEntry(wxT("6.1.0-58-amd64")), "/driver/6.1.0-58-amd64/telmod.o"},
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

// The package check asks for a library of each version the links lead to, once.
TEST(InstallationLayout, LibraryVersionsNameEveryLinkedVersionOnce) {
    const std::vector<wxString> versions = LibraryVersions();
    for (const LibraryLink& link : LibraryLinks) EXPECT_TRUE(Contains(versions, link.Version));
    for (const wxString& version : versions)
        EXPECT_EQ(std::count(versions.begin(), versions.end(), version), 1) << version;
}

// The release comes from uname or from a kernel package's hook call and becomes a directory
// name and a script argument: anything that could leave the driver directory or pass for an
// option is refused.
TEST(InstallationLayout, KernelReleaseIsOnePlainPathComponent) {
    const struct {
        const char* release;
        bool accepted;
    } cases[] = {
        {"6.1.0-58-amd64", true},
        {"2.4.37", true},
        {"5.14.0-70.el9.x86_64", true},
        {"6.8.0+rt~1", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../6.1.0", false},
        {"6.1/../x", false},
        {"6.1..0", false},
        {".hidden", false},
        {"-r", false},
        {"6.1 0", false},
        {"6.1\n0", false},
        {"6.1;rm", false},
        {"6.1$(x)", false},
        {"6.1\xc3\xa4", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsKernelRelease(wxString::FromUTF8(c.release)), c.accepted) << c.release;
    }
}

// Every hook is removed by the removal's walk of the same rows, and every one of them is a path
// a kernel package's tools would run.
TEST(InstallationLayout, KernelHooksAreRowsRemovalWalks) {
    const std::vector<wxString> hooks = AllPaths(KernelHooks());
    ASSERT_EQ(hooks.size(), 4u);
    for (KernelHook hook : {KernelHook::Installed, KernelHook::HeadersInstalled,
                            KernelHook::Removed, KernelHook::Plugin}) {
        EXPECT_TRUE(Contains(hooks, KernelHookPath(hook))) << KernelHookPath(hook);
    }
}

}  // namespace
