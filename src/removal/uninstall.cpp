// Uninstall.
// Placeholder until the real phase lands.
#include "app/installer.h"

bool Installer::Uninstall() { return PreInstall(); }
bool Installer::RemoveProduct() { return true; }
