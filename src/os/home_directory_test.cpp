// The home directory comes from HOME alone; without a usable HOME it is the root directory.
#include "os/home_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "os/entry_kind.h"

namespace {

// Sets or unsets HOME, byte for byte, for one test and puts the old value back.
class HomeVariable {
  public:
    explicit HomeVariable(const char* value) {
        const char* old = getenv("HOME");
        HadOld = old != nullptr;
        if (old) Old = old;
        if (value)
            setenv("HOME", value, 1);
        else
            unsetenv("HOME");
    }
    ~HomeVariable() {
        if (HadOld)
            setenv("HOME", Old.c_str(), 1);
        else
            unsetenv("HOME");
    }

  private:
    bool HadOld = false;
    std::string Old;
};

struct HomeCase {
    const char* Home;  // nullptr: unset
    const char* Expected;
};

class HomeDirectoryTest : public testing::TestWithParam<HomeCase> {};

// The directory is the one the bytes of HOME name, whatever the locale's character set.
TEST_P(HomeDirectoryTest, ComesFromTheEnvironmentOnly) {
    HomeVariable home(GetParam().Home);
    EXPECT_EQ(FsPath(HomeDirectory()), std::string(GetParam().Expected));
}

// Unset, empty or relative HOME never leads to the account database (root's entry there is
// /root, which a lookup would have given); a HOME that is not UTF-8, which decoded would name
// another directory, counts as none.
INSTANTIATE_TEST_SUITE_P(Cases, HomeDirectoryTest,
                         testing::Values(HomeCase{"/home/anna", "/home/anna"}, HomeCase{"/", "/"},
                                         HomeCase{"/home/j\xc3\xbcrgen", "/home/j\xc3\xbcrgen"},
                                         HomeCase{"/home/j\xfcrgen", "/"}, HomeCase{nullptr, "/"},
                                         HomeCase{"", "/"}, HomeCase{"relative/dir", "/"}));

}  // namespace
