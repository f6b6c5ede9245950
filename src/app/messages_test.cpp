// The message identifiers reach the catalog whole in the C locale, where the C library cannot
// encode a single umlaut.
#include "app/messages.h"

#include <gtest/gtest.h>
#include <wx/translation.h>

#include <clocale>
#include <string>

namespace {
bool IsAscii(const wchar_t* text) {
    for (; *text; ++text) {
        if (*text > 0x7f) return false;
    }
    return true;
}

TEST(Messages, EveryIdentifierFindsItsEnglishTextInTheCLocale) {
    std::string previousLocale = setlocale(LC_ALL, nullptr);
    setlocale(LC_ALL, "C");
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxT(SETUP_CATALOG_DIR));
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);
    translations->SetLanguage(wxT("en"));
    ASSERT_TRUE(translations->AddCatalog(wxT("setup"), wxLANGUAGE_GERMAN));
    for (const wchar_t* id : Message::All) {
        wxString text = _(id);
        EXPECT_FALSE(text.empty()) << wxString(id);
        if (!IsAscii(id)) {
            EXPECT_NE(text, wxString(id));
        }
    }
    wxTranslations::Set(nullptr);
    setlocale(LC_ALL, previousLocale.c_str());
}
}  // namespace
