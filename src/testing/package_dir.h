// A test fixture for code that reads the package: a scratch home directory (where a relative OEM
// path leads) and a package directory of its own for each test.
#pragma once

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <string>

#include "core/source_dir.h"
#include "testing/scratch.h"

class WithPackageDir : public testing::Test {
  protected:
    WithPackageDir() : Home("HOME", Scratch.Path().c_str()) {
        wxMkdir(Package);
        EXPECT_TRUE(InitSourceDir(Package + "/setup"));
    }
    ~WithPackageDir() override { EXPECT_TRUE(InitSourceDir(wxEmptyString)); }

    ScratchDir Scratch;
    ScopedEnv Home;
    std::string Package = Scratch / "pkg";
    wxLogNull quiet;  // the reader's complaints about broken files go nowhere
};
