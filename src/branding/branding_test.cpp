// The branding of a run: the placeholder table with the built-in values and the product title.
#include "branding/branding.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include "branding/oem_info.h"
#include "core/source_dir.h"
#include "testing/package_dir.h"
#include "testing/scratch.h"

namespace {

const std::string AcmeFile = "[OEM]\nAppTitle=Acme ISDN\n";

class BrandingTest : public WithPackageDir {};
}  // namespace

TEST_F(BrandingTest, PackageBrandingFillsTheTable) {
    WriteFile(Package + "/oeminfo.dat", AcmeFile);
    Branding branding = PackageBranding();

    PlaceholderMap& table = branding.Placeholders;
    // The size is taken before the lookups, because operator[] on the map would insert a missing
    // key with an empty value and raise the count. Five is the title plus the four fixed OEM
    // values.
    EXPECT_EQ(table.size(), 5u);
    EXPECT_EQ(table["OEMPRODUCT"], wxString("Acme ISDN") + VersionSuffix);
    EXPECT_EQ(table["OEMMAIL"], OemMail);
    EXPECT_EQ(table["OEMURL"], OemUrl);
    EXPECT_EQ(table["OEMYEAR"], "2020");
    EXPECT_EQ(table["OEMNAME"], "Haldor Aktiengesellschaft");
}

TEST_F(BrandingTest, WithoutAnyFileTheTitleIsTheDefault) {
    Branding branding = PackageBranding();
    EXPECT_EQ(ExpandPlaceholders(branding, wxT("<OEMPRODUCT>")),
              wxString("Telvar ISDN") + VersionSuffix);
    ReadProductTitle(branding, Scratch / "nowhere");
    EXPECT_EQ(ExpandPlaceholders(branding, wxT("<OEMPRODUCT>")),
              wxString("Telvar ISDN") + VersionSuffix);
}

// Each reading decides the title by itself; the later one wins.
TEST_F(BrandingTest, ReadingAgainReplacesTheTitle) {
    WriteFile(Package + "/oeminfo.dat", AcmeFile);
    std::string oem = Scratch / "oem";
    // The directory has to exist before the file can be created in it.
    wxMkdir(oem);
    WriteFile(oem + "/oeminfo.dat", "[OEM]\nAppTitle=Other ISDN\n");
    WriteFile(Scratch / "oeminfo.dat", "[OEM]\nAppTitle=Home ISDN\n");
    Branding branding = PackageBranding();
    // A reference, so each later reading shows through it without fetching the table again.
    PlaceholderMap& table = branding.Placeholders;
    EXPECT_EQ(table["OEMPRODUCT"], wxString("Acme ISDN") + VersionSuffix);

    ReadProductTitle(branding, oem);
    EXPECT_EQ(table["OEMPRODUCT"], wxString("Other ISDN") + VersionSuffix);

    // A failed reading does not keep "Other ISDN": the default title is written over it.
    ReadProductTitle(branding, Scratch / "nowhere");
    EXPECT_EQ(table["OEMPRODUCT"], wxString("Telvar ISDN") + VersionSuffix);

    // An empty dir gives the bare name "oeminfo.dat", which is taken against the home directory.
    // The working directory holds the Acme file, so "Home ISDN" proves that it was not consulted.
    ScopedWorkingDir inPackage(Package);
    ReadProductTitle(branding, wxEmptyString);
    EXPECT_EQ(table["OEMPRODUCT"], wxString("Home ISDN") + VersionSuffix);
    EXPECT_EQ(table.size(), 5u);
}
