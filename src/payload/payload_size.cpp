// Payload size.
// Placeholder until the real phase lands.
#include "app/installer.h"

wxLongLong_t Installer::PayloadSize() const { return 0; }
