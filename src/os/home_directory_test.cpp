// The home directory comes from HOME alone; without a usable HOME it is the root directory.
#include "os/home_directory.h"

#include <gtest/gtest.h>
#include <wx/utils.h>

namespace {

// Sets or unsets HOME for one test and puts the old value back.
class HomeVariable {
  public:
    explicit HomeVariable(const char* value) {
        HadOld = wxGetEnv(wxT("HOME"), &Old);
        if (value)
            wxSetEnv(wxT("HOME"), value);
        else
            wxUnsetEnv(wxT("HOME"));
    }
    ~HomeVariable() {
        if (HadOld)
            wxSetEnv(wxT("HOME"), Old);
        else
            wxUnsetEnv(wxT("HOME"));
    }

  private:
    bool HadOld = false;
    wxString Old;
};

struct HomeCase {
    const char* Home;  // nullptr: unset
    const char* Expected;
};

class HomeDirectoryTest : public testing::TestWithParam<HomeCase> {};

TEST_P(HomeDirectoryTest, ComesFromTheEnvironmentOnly) {
    HomeVariable home(GetParam().Home);
    EXPECT_EQ(HomeDirectory(), wxString(GetParam().Expected));
}

// Unset, empty or relative HOME never leads to the account database (root's entry there is
// /root, which a lookup would have given).
INSTANTIATE_TEST_SUITE_P(Cases, HomeDirectoryTest,
                         testing::Values(HomeCase{"/home/anna", "/home/anna"}, HomeCase{"/", "/"},
                                         HomeCase{nullptr, "/"}, HomeCase{"", "/"},
                                         HomeCase{"relative/dir", "/"}));

}  // namespace
