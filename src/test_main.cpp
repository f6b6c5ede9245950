// Unit test entry: the toolkit is initialised once and file names are UTF-8, as the installer's
// own start-up does.
#include <gtest/gtest.h>
#include <wx/init.h>

#include "os/entry_kind.h"

int main(int argc, char** argv) {
    UseUtf8FileNames();
    testing::InitGoogleTest(&argc, argv);
    wxInitializer toolkit;
    if (!toolkit.IsOk()) return 2;
    return RUN_ALL_TESTS();
}
