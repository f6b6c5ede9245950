// The package installer that carries a program for each architecture: a shell launcher whose
// table names the static programs appended to it, read and checked against the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/program_image.h"

struct LauncherProgram {
    std::string Architecture;  // as the table names it: x86_64 or i386
    uint64_t Offset = 0, Size = 0;
    uint32_t Crc = 0;    // as cksum gives it: what the launcher checks where the system has cksum
    std::string Sha256;  // as the table gives it: what it checks elsewhere
    ProgramImage Image;  // the ELF headers at the offset, when the file holds them
};

struct LauncherImage {
    bool IsLauncher = false;  // a shell script with a program table
    std::vector<LauncherProgram> Programs;
    std::vector<std::string> Faults;  // where the table and the file disagree, one line each
};

// Reads a whole installer file; one that is not a launcher gives IsLauncher false.
LauncherImage ReadLauncherImage(const std::string& file);

// True when one of the launcher's programs is there for the architecture and its code runs on
// it (an x86_64 row holding i386 code serves no x86_64 machine without 32-bit support).
bool LauncherStartsOn(const LauncherImage& launcher, const std::string& architecture);
