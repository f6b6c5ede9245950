// Removal of a previous installation.
// Placeholder until the real phase lands.
#include "app/installer.h"

bool Installer::PreInstall() { return true; }
