// The branding of a run: built-in OEM values and the product title with its version.
#include "branding/branding.h"

#include "branding/oem_info.h"
#include "core/installation_layout.h"
#include "core/source_dir.h"

namespace {
// Assigning through the key replaces an earlier title, so a second call never appends
// VersionSuffix twice.
void SetProductTitle(Branding& branding, const wxString& oemInfoPath) {
    branding.Placeholders[wxT("OEMPRODUCT")] = ReadOemTitle(oemInfoPath) + VersionSuffix;
}
}  // namespace

// SetupApp::OnInit calls this only after InitSourceDir has succeeded, since the title comes from a
// path that SourcePath builds.
Branding PackageBranding() {
    Branding branding;
    SetProductTitle(branding, SourcePath(OemInfoFileName));
    branding.Placeholders[wxT("OEMMAIL")] = OemMail;
    branding.Placeholders[wxT("OEMURL")] = OemUrl;
    branding.Placeholders[wxT("OEMYEAR")] = OemYear;
    branding.Placeholders[wxT("OEMNAME")] = OemName;
    return branding;
}

// Replaces only OEMPRODUCT, with the title read for dir; the mail, URL, year and name entries stay
// as they were.
void ReadProductTitle(Branding& branding, const wxString& dir) {
    SetProductTitle(branding, OemInfoPath(dir));
}

wxString ExpandPlaceholders(const Branding& branding, const wxString& text) {
    return ExpandPlaceholderText(branding.Placeholders, text);
}
