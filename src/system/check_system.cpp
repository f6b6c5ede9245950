// Prerequisite checks.
// Placeholder until the real phase lands.
#include "app/installer.h"

bool Installer::CheckSystem(const wxString& oemDir) {
    ReloadOemInfo(oemDir);
    Components = 7;
    KernelSourcesFound = 1;
    Platform = PlatformX86_64;
    ProductDir = "/usr/lib/telvar";
    TargetDirs.clear();
    TargetDirs.push_back("");
    TargetDirs.push_back(ProductDir);
    TargetDirs.push_back(ProductDir + "/de");
    TargetDirs.push_back(ProductDir + "/en");
    TargetDirs.push_back(ProductDir + "/build");
    return true;
}
