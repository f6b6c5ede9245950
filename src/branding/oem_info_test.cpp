// The product title from the OEM information file.
#include "branding/oem_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <filesystem>
#include <regex>

#include "core/source_dir.h"
#include "testing/package_dir.h"
#include "testing/scratch.h"

namespace {

class OemInfo : public WithPackageDir {};
}  // namespace

TEST(VersionSuffix, IsVersionAndRevision) {
    EXPECT_TRUE(std::regex_match(std::string(wxString(VersionSuffix).utf8_str()),
                                 std::regex(" [0-9]+\\.[0-9]+\\.[0-9]+-g[0-9a-f]{8}")))
        << VersionSuffix;
}

TEST(OemInfoPath, JoinsWithOneSlash) {
    EXPECT_EQ(OemInfoPath(""), "oeminfo.dat");
    EXPECT_EQ(OemInfoPath("/media/oem"), "/media/oem/oeminfo.dat");
    EXPECT_EQ(OemInfoPath("/media/oem/"), "/media/oem/oeminfo.dat");
    EXPECT_EQ(OemInfoPath("oem"), "oem/oeminfo.dat");
}

TEST_F(OemInfo, TitleFromTheFile) {
    ScopedEnv vendor("SETUP_TEST_VENDOR", "Acme");
    ScopedEnv unset("SETUP_TEST_UNSET", nullptr);
    struct {
        const char* content;
        const wxChar* title;
    } cases[] = {
        {"[OEM]\nAppTitle=Acme ISDN\n", wxT("Acme ISDN")},
        {"; comment\n[Other]\nAppTitle=Wrong\n[OEM]\nVendor=x\nAppTitle = Acme ISDN\n",
         wxT("Acme ISDN")},
        {"[OEM]\n", wxT("Telvar ISDN")},
        {"[Other]\nAppTitle=Wrong\n", wxT("Telvar ISDN")},
        {"", wxT("Telvar ISDN")},
        {"[OEM]\nAppTitle=M\xc3\xbcller ISDN\n", wxT("M\u00fcller ISDN")},
        {"\xef\xbb\xbf[OEM]\nAppTitle=M\xc3\xbcller ISDN\n", wxT("M\u00fcller ISDN")},
        {"[OEM]\nAppTitle=M\xfcller ISDN\n", wxT("M\u00fcller ISDN")},
        {"[OEM]\nAppTitle=$SETUP_TEST_VENDOR ISDN\n", wxT("Acme ISDN")},
        {"[OEM]\nAppTitle=${SETUP_TEST_VENDOR} $(SETUP_TEST_VENDOR)\n", wxT("Acme Acme")},
        {"[OEM]\nAppTitle=$SETUP_TEST_UNSET ISDN\n", wxT("$SETUP_TEST_UNSET ISDN")},
    };
    for (const auto& c : cases) {
        WriteFile(Package + "/oeminfo.dat", c.content);
        EXPECT_EQ(ReadOemTitle(Package + "/oeminfo.dat"), c.title) << c.content;
    }
    EXPECT_EQ(ReadOemTitle(Scratch / "none/oeminfo.dat"), "Telvar ISDN");
}

// A relative path is the reader's: it is taken against the home directory, never against the
// working directory.
TEST_F(OemInfo, RelativePathIsInTheHomeDirectory) {
    WriteFile(Scratch / "oeminfo.dat", "[OEM]\nAppTitle=Home ISDN\n");
    WriteFile(Package + "/oeminfo.dat", "[OEM]\nAppTitle=Working ISDN\n");
    ScopedWorkingDir inPackage(Package);
    EXPECT_EQ(ReadOemTitle(OemInfoPath("")), "Home ISDN");
}

// The title reaches root's terminal: a control character would be a command to it, and a title
// of megabytes would hold every banner and question.
TEST_F(OemInfo, TitleIsShownAsTextOfBoundedLength) {
    WriteFile(Package + "/oeminfo.dat",
              "[OEM]\nAppTitle=Acme\x1b]0;x\x07\x1b[2J \xc2\x9b"
              "2J ISDN\x7f\n");
    EXPECT_EQ(ReadOemTitle(Package + "/oeminfo.dat"), wxT("Acme?]0;x??[2J ?2J ISDN?"));

    WriteFile(Package + "/oeminfo.dat", "[OEM]\nAppTitle=" + std::string(100000, 'x') + "\n");
    EXPECT_EQ(ReadOemTitle(Package + "/oeminfo.dat"), wxString(200, 'x'));
}

// Anything but a regular file under the name gives the default title at once; a FIFO never
// waits for a writer.
TEST_F(OemInfo, OnlyARegularFileIsRead) {
    const std::string fifo = Scratch / "fifo/oeminfo.dat";
    std::filesystem::create_directories(Scratch / "fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(ReadOemTitle(fifo), "Telvar ISDN");
    std::filesystem::create_directories(Scratch / "dir/oeminfo.dat");
    EXPECT_EQ(ReadOemTitle(Scratch / "dir/oeminfo.dat"), "Telvar ISDN");
}
