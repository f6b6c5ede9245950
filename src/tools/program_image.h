// What an ELF program file says about where it can start: its class, machine and whether it
// needs the dynamic loader.
#pragma once

#include <string>

struct ProgramImage {
    bool IsElf = false;
    unsigned char ElfClass = 0;      // 1: 32-bit, 2: 64-bit
    unsigned short Machine = 0;      // the ELF machine number
    bool HasInterpreter = false;     // a program interpreter (the dynamic loader) is named
    bool HasDynamicSection = false;  // shared libraries or relocations for the loader
};

// Reads the ELF header and the program headers from the first bytes of a file; a header table
// beyond them counts as neither interpreter nor dynamic section.
ProgramImage ReadProgramImage(const std::string& head);

// Starts with no shared library at all: no interpreter, no dynamic section.
bool IsStaticProgram(const ProgramImage& image);

// Starts on an i386 machine: 32-bit i386 code.
bool StartsOnI386(const ProgramImage& image);
// Starts on every x86_64 machine: 64-bit x86_64 code. An x86_64 kernel starts i386 programs only
// when it was built with 32-bit support, which not all are (this project's build machines not).
bool StartsOnX86_64(const ProgramImage& image);
