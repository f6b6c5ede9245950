// The local time zone pinned to the system's zone file for a stretch of time conversions.
#include "os/local_time_zone.h"

#include <cstdlib>

namespace {
const char ZoneVariable[] = "TZ";
// The C library's default, named as a file (the leading colon) rather than a rule.
const char SystemZone[] = ":/etc/localtime";
}  // namespace

LocalTimeZonePin::LocalTimeZonePin()
    : Pinned(getenv(ZoneVariable) == nullptr && setenv(ZoneVariable, SystemZone, 0) == 0) {}

LocalTimeZonePin::~LocalTimeZonePin() {
    if (Pinned) unsetenv(ZoneVariable);
}
