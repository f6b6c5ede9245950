// The pin names the system's zone file only where TZ is unset, converts as the unset TZ does, and
// leaves the environment as it found it.
#include "os/local_time_zone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

std::optional<std::string> Zone() {
    const char* value = getenv("TZ");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void SetZone(const std::optional<std::string>& value) {
    if (value)
        setenv("TZ", value->c_str(), 1);
    else
        unsetenv("TZ");
}

time_t LocalNoon() {
    struct tm when {};
    when.tm_year = 111;
    when.tm_mon = 6;
    when.tm_mday = 15;
    when.tm_hour = 12;
    when.tm_isdst = -1;
    return mktime(&when);
}

TEST(LocalTimeZonePinTest, PinsOnlyAnUnsetZoneAndPutsTheEnvironmentBack) {
    const std::optional<std::string> original = Zone();
    struct Case {
        std::optional<std::string> before;
        std::optional<std::string> during;
    };
    const Case cases[] = {
        {std::nullopt, std::string(":/etc/localtime")},
        {std::string("UTC"), std::string("UTC")},
        {std::string(""), std::string("")},  // the user's "UTC, explicitly"
        {std::string("CET-1CEST,M3.5.0,M10.5.0/3"), std::string("CET-1CEST,M3.5.0,M10.5.0/3")},
    };
    for (const Case& c : cases) {
        SetZone(c.before);
        const time_t unpinned = LocalNoon();
        {
            LocalTimeZonePin pin;
            EXPECT_EQ(Zone(), c.during);
            EXPECT_EQ(LocalNoon(), unpinned) << c.before.value_or("(unset)");
        }
        EXPECT_EQ(Zone(), c.before);
    }
    SetZone(original);
}

}  // namespace
