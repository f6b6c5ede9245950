// Tests of the whole-file copy of the package's own files.
#include "os/file_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/scratch.h"

namespace {

TEST(CopyRegularFile, CopiesWithTheSourceBitsWhateverTheUmask) {
    ScratchDir dir;
    std::string source = dir.Write("setup", "program", 0755);
    dir.Write("uninstall", "an older and longer program", 0600);
    const mode_t old = umask(077);
    const CopyResult result = CopyRegularFile(wxString(source), wxString(dir / "uninstall"));
    umask(old);
    EXPECT_EQ(result, CopyResult::Copied);
    EXPECT_EQ(ReadFile(dir / "uninstall"), "program");
    EXPECT_EQ(ModeOf(dir / "uninstall"), 0755u);
}

// Files root runs or reads later never keep the bits a package medium gave its files.
TEST(CopyRegularFile, CopiesWithTheGivenBitsWhateverTheSourceHas) {
    const struct {
        mode_t Source;
        int Given;
    } cases[] = {{0777, 0755}, {0666, 0644}, {04755, 0755}, {0600, 0644}};
    for (const auto& c : cases) {
        ScratchDir dir;
        std::string source = dir.Write("setup", "program", c.Source);
        const mode_t old = umask(077);
        const CopyResult result =
            CopyRegularFile(wxString(source), wxString(dir / "uninstall"), c.Given);
        umask(old);
        EXPECT_EQ(result, CopyResult::Copied) << std::oct << c.Source;
        EXPECT_EQ(ReadFile(dir / "uninstall"), "program");
        EXPECT_EQ(ModeOf(dir / "uninstall"), static_cast<mode_t>(c.Given)) << std::oct << c.Source;
    }
}

// A FIFO would hold the run until some writer came; a link could lead anywhere.
TEST(CopyRegularFile, OnlyARegularFileIsASource) {
    ScratchDir dir;
    std::string regular = dir.Write("real.dat", "title");
    ASSERT_EQ(mkfifo((dir / "fifo.dat").c_str(), 0644), 0);
    ASSERT_EQ(symlink(regular.c_str(), (dir / "link.dat").c_str()), 0);
    ASSERT_EQ(mkdir((dir / "dir.dat").c_str(), 0755), 0);
    for (const char* name : {"fifo.dat", "link.dat", "dir.dat"}) {
        EXPECT_EQ(CopyRegularFile(wxString(dir / name), wxString(dir / "copy")),
                  CopyResult::SourceNotRegular)
            << name;
        EXPECT_FALSE(ExistsEntry(dir / "copy")) << name;
    }
    EXPECT_EQ(CopyRegularFile(wxString(dir / "missing"), wxString(dir / "copy")),
              CopyResult::SourceMissing);
    EXPECT_FALSE(ExistsEntry(dir / "copy"));
}

}  // namespace
