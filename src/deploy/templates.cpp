// Templates.
// Placeholder until the real phase lands.
#include "deploy/templates.h"

const wxChar* const ServiceControlScript[] = {nullptr};
const wxChar* const Makefile24Template[] = {nullptr};
const wxChar* const KbuildMakefileTemplate[] = {nullptr};
const wxChar* const SystemdUnit[] = {nullptr};
const wxChar* const InitScript[] = {nullptr};
