// The message identifiers reach the catalog whole in the C locale, where the C library cannot
// encode a single umlaut; the list of every identifier leaves none of the catalog's out.
#include "core/messages.h"

#include <gtest/gtest.h>
#include <wx/translation.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsAscii(const wchar_t* text) {
    for (; *text; ++text) {
        if (*text > 0x7f) return false;
    }
    return true;
}

uint32_t Word(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    if (at + 4 <= bytes.size()) memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The original texts of a compiled catalog (written in this machine's byte order), without the
// header's empty one.
std::set<std::string> CatalogIdentifiers(const std::string& path) {
    std::string bytes = ReadWhole(path);
    std::set<std::string> identifiers;
    const uint32_t count = Word(bytes, 8);
    const uint32_t table = Word(bytes, 12);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t length = Word(bytes, table + 8 * i);
        const uint32_t offset = Word(bytes, table + 8 * i + 4);
        if (length > 0 && offset + length <= bytes.size())
            identifiers.insert(bytes.substr(offset, length));
    }
    return identifiers;
}

// The build checks that the catalogs hold every identifier the program looks up; this holds the
// list to the catalog, so that a test walking the list walks every identifier.
TEST(Messages, TheListHoldsEveryIdentifierOfTheCatalog) {
    std::set<std::string> listed;
    for (const wchar_t* id : Message::All) listed.insert(wxString(id).utf8_string());
    EXPECT_EQ(listed.size(), std::size(Message::All)) << "an identifier is listed twice";
    for (const char* language : {"en", "de"}) {
        const std::set<std::string> catalog =
            CatalogIdentifiers(std::string(SETUP_CATALOG_DIR) + "/" + language + "/setup.mo");
        ASSERT_FALSE(catalog.empty()) << language;
        for (const std::string& id : catalog) {
            EXPECT_EQ(listed.count(id), 1u) << language << " catalog: not listed: " << id;
        }
        for (const std::string& id : listed) {
            EXPECT_EQ(catalog.count(id), 1u) << language << " catalog lacks: " << id;
        }
    }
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
