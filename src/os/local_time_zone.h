// The local time zone held at the system's zone file while many local times are converted.
#pragma once

// With TZ unset, the C library looks at the zone file again at every conversion of a local time
// (a stat of /etc/localtime each time); with the file named in TZ it reads it once. A pin names
// the system's zone file in TZ for its lifetime when nothing else does, and takes the name away
// again, so that no command run later sees a TZ the user did not set: a service started with the
// zone pinned would not follow a change of the system's zone. Made and ended where no other
// thread reads the environment.
class LocalTimeZonePin {
  public:
    LocalTimeZonePin();
    ~LocalTimeZonePin();

    LocalTimeZonePin(const LocalTimeZonePin&) = delete;
    LocalTimeZonePin& operator=(const LocalTimeZonePin&) = delete;

  private:
    bool Pinned = false;
};
