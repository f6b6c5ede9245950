// Service registration.
// Placeholder until the real phase lands.
#include "app/installer.h"

void Installer::RegisterService() {}
