// Payload copy.
// Placeholder until the real phase lands.
#include "app/installer.h"

bool Installer::CopyFiles() { return true; }
