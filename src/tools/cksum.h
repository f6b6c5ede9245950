// The CRC of POSIX cksum: the damage check in a launcher's program table.
#pragma once

#include <cstdint>
#include <string>

// The first number cksum prints for these bytes (their length is part of it).
uint32_t PosixCksum(const std::string& bytes);
