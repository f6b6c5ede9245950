// The run options word: what the command line asks of the run, kept by the installer.
#pragma once

#include <cstdint>

enum InteractionLevel : unsigned { Interactive = 0, Silent = 1, Quiet = 2 };

// One 32-bit word; the layout is fixed because the installer keeps a copy by value.
struct RunOptions {
    uint32_t Install : 1;
    uint32_t Force : 1;
    uint32_t Console : 1;
    uint32_t Gui : 1;
    uint32_t Level : 2;
    uint32_t Unused : 26;
};
static_assert(sizeof(RunOptions) == 4, "RunOptions must stay one 32-bit word");
