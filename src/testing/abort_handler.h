// A test fixture for code that runs under the installer's abort handler: each test starts with
// the handler installed and no abort asked, and leaves the process's own handler behind.
#pragma once

#include <gtest/gtest.h>

#include "core/abort_signal.h"

class WithAbortHandler : public testing::Test {
  protected:
    void SetUp() override {
        ClearAbortSignal();
        InstallAbortHandler();
    }
    void TearDown() override {
        RestoreAbortHandler();
        ClearAbortSignal();
    }
};
