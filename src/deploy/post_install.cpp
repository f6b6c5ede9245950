// Post-installation.
// Placeholder until the real phase lands.
#include "app/installer.h"

bool Installer::PostInstall() { return true; }
