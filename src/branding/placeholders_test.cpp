// The placeholder pass: its edge cases, values that hold placeholders, and the cycle bound.
#include "branding/placeholders.h"

#include <gtest/gtest.h>

namespace {
const wxString Suffix = wxT(" 1.0.0-g0123abcd");

PlaceholderMap TableWithTitle(const wxString& title) {
    PlaceholderMap table;
    table[wxT("OEMPRODUCT")] = title + Suffix;
    table[wxT("OEMMAIL")] = wxT("isdn-support@haldor.example");
    table[wxT("OEMURL")] = wxT("https://www.haldor.example/isdn");
    table[wxT("OEMYEAR")] = wxT("2020");
    table[wxT("OEMNAME")] = wxT("Haldor Aktiengesellschaft");
    table[wxT("EMPTY")] = wxEmptyString;
    return table;
}
}  // namespace

TEST(ExpandPlaceholders, FollowsTheSinglePass) {
    struct {
        const wxChar* title;
        const wxChar* text;
        const wxChar* expected;
    } cases[] = {
        {wxT("Telvar ISDN"), wxT("<OEMPRODUCT>"), wxT("Telvar ISDN 1.0.0-g0123abcd")},
        {wxT("Acme ISDN"), wxT("<OEMPRODUCT> wurde vollständig installiert und gestartet"),
         wxT("Acme ISDN 1.0.0-g0123abcd wurde vollständig installiert und gestartet")},
        {wxT("T"), wxT("(c) <OEMYEAR> <OEMNAME>, <OEMURL>, <OEMMAIL>"),
         wxT("(c) 2020 Haldor Aktiengesellschaft, https://www.haldor.example/isdn, "
             "isdn-support@haldor.example")},
        {wxT("T"), wxT(""), wxT("")},
        {wxT("T"), wxT("no placeholder"), wxT("no placeholder")},
        // Unknown names, wrong case included, vanish with their brackets.
        {wxT("T"), wxT("<oemproduct>"), wxT("")},
        {wxT("T"), wxT("a<OTHER>b"), wxT("ab")},
        {wxT("T"), wxT("<>"), wxT("")},
        {wxT("T"), wxT("a<EMPTY>b"), wxT("ab")},
        // A placeholder that never closes stays; a ">" outside one is text.
        {wxT("T"), wxT("x < y"), wxT("x < y")},
        {wxT("T"), wxT("<OEMYEAR"), wxT("<OEMYEAR")},
        {wxT("T"), wxT("x < y > z"), wxT("x  z")},
        {wxT("T"), wxT("a > b"), wxT("a > b")},
        // The character after a removed placeholder is not examined.
        {wxT("T"), wxT("<OTHER><OEMYEAR>"), wxT("<OEMYEAR>")},
        {wxT("T"), wxT("<EMPTY><OEMYEAR>"), wxT("<OEMYEAR>")},
        {wxT("T"), wxT("<OEMYEAR><OEMYEAR>"), wxT("20202020")},
        // A second "<" becomes part of the name.
        {wxT("T"), wxT("<a<OEMYEAR>"), wxT("")},
        {wxT("T"), wxT("<<OEMYEAR>>"), wxT(">")},
        // An inserted value is scanned after its first character.
        {wxT("X<OEMYEAR>"), wxT("<OEMPRODUCT>"), wxT("X2020 1.0.0-g0123abcd")},
        {wxT("<OEMYEAR>"), wxT("<OEMPRODUCT>"), wxT("<OEMYEAR> 1.0.0-g0123abcd")},
        {wxT("<OEMPRODUCT>!"), wxT("[<OEMPRODUCT>]"), wxT("[<OEMPRODUCT>! 1.0.0-g0123abcd]")},
        {wxT("X<OTHER>Y"), wxT("<OEMPRODUCT>"), wxT("XY 1.0.0-g0123abcd")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExpandPlaceholderText(TableWithTitle(c.title), c.text), c.expected)
            << "title '" << c.title << "', text '" << c.text << "'";
    }
}

// "A<OEMPRODUCT>" inserts its own placeholder again after its first character, forever without
// the bound; each round leaves one "A" in front and one suffix behind.
TEST(ExpandPlaceholders, StopsASelfReferencingTitle) {
    wxString result =
        ExpandPlaceholderText(TableWithTitle(wxT("A<OEMPRODUCT>")), wxT("<OEMPRODUCT>"));
    wxString expected = wxString(wxT('A'), MaxPlaceholderSubstitutions) + wxT("<OEMPRODUCT>");
    for (int i = 0; i < MaxPlaceholderSubstitutions; ++i) expected += Suffix;
    EXPECT_EQ(result, expected);
}

// As many values as the bound allows, some of them holding placeholders themselves, all expand.
TEST(ExpandPlaceholders, BoundLeavesTextsWithoutACycleAlone) {
    wxString text;
    wxString expected;
    for (int i = 0; i < MaxPlaceholderSubstitutions / 2; ++i) {
        text += wxT("<OEMPRODUCT>,");
        expected += wxT("X2020 1.0.0-g0123abcd,");
    }
    EXPECT_EQ(ExpandPlaceholderText(TableWithTitle(wxT("X<OEMYEAR>")), text), expected);
}
