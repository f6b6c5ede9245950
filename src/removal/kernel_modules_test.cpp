// The removal of the per-release modules, in a scratch product directory.
#include "removal/kernel_modules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/scratch.h"

namespace {

// Each release's module goes; what lies beside it, in a directory that is no release, or behind
// a link stays.
TEST(RemoveReleaseModules, TakesEachReleasesModuleAndNothingElse) {
    ScratchDir outside;
    const std::string foreign = outside.Write("5.0.0/telmod.o", "foreign");
    ScratchDir product;
    const struct {
        std::string path;
        bool removed;
    } cases[] = {
        {product.Write("driver/6.1.0-58-amd64/telmod.o", "module"), true},
        {product.Write("driver/6.2.0-1/telmod.o", "module"), true},
        {product.Write("driver/6.2.0-1/notes.txt", "kept"), false},
        {product.Write("driver/.6.1.0.build-x/telmod.o", "partial build"), false},
        {product.Write("driver/telmod.o", "where make leaves it"), false},
        {product.Write("build/telmod.o", "build"), false},
    };
    ASSERT_EQ(symlink((outside / "5.0.0").c_str(), (product / "driver/5.0.0").c_str()), 0);

    RemoveReleaseModules(wxString(product.Path()));

    for (const auto& c : cases) EXPECT_EQ(ExistsEntry(c.path), !c.removed) << c.path;
    EXPECT_EQ(ReadFile(foreign), "foreign");
    EXPECT_TRUE(ExistsEntry(product / "driver/5.0.0"));
}

// A driver directory that is a link is not walked at all.
TEST(RemoveReleaseModules, NeverThroughALinkedDriverDirectory) {
    ScratchDir outside;
    const std::string foreign = outside.Write("6.1.0/telmod.o", "foreign");
    ScratchDir product;
    ASSERT_EQ(symlink(outside.Path().c_str(), (product / "driver").c_str()), 0);

    RemoveReleaseModules(wxString(product.Path()));

    EXPECT_EQ(ReadFile(foreign), "foreign");
}

}  // namespace
