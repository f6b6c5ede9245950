// Unit test entry: the toolkit is initialised once, as the installer's own start-up does.
#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    wxInitializer toolkit;
    if (!toolkit.IsOk()) return 2;
    return RUN_ALL_TESTS();
}
