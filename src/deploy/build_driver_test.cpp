// Tests of the Makefile choice by kernel release.
#include "deploy/build_driver.h"

#include <gtest/gtest.h>

#include "deploy/templates.h"

namespace {

// The pattern 2.4.* needs the second dot but nothing after it: "2.4." matches with an empty rest,
// while "2.4" and "2.40.1" do not. It must match from the start, so "12.4.1" gets the other
// template, as does an empty release.
TEST(MakefileTemplateFor, OnlyThe24SeriesGetsItsOwnMakefile) {
    const struct {
        const char* release;
        ScriptTemplate expected;
    } cases[] = {
        {"2.4.37", Makefile24Template},      {"2.4.", Makefile24Template},
        {"2.4.20-8smp", Makefile24Template}, {"2.4", KbuildMakefileTemplate},
        {"2.40.1", KbuildMakefileTemplate},  {"2.6.32-5-686", KbuildMakefileTemplate},
        {"3.2.0", KbuildMakefileTemplate},   {"12.4.1", KbuildMakefileTemplate},
        {"", KbuildMakefileTemplate},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakefileTemplateFor(wxString(c.release)), c.expected) << c.release;
    }
}

}  // namespace
