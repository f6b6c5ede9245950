// Kernel module build.
// Placeholder until the real phase lands.
#include "app/installer.h"

bool Installer::BuildDriver(bool& ok) { return false; }
