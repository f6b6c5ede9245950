// A translation reaches a formatting call only with its identifier's conversions,
// in their order; the build's own catalogs keep them all.
#include "core/message_format.h"

#include <gtest/gtest.h>
#include <wx/arrstr.h>
#include <wx/translation.h>

#include <map>
#include <string>
#include <vector>

#include "core/messages.h"
#include "testing/mo_bytes.h"

namespace {
using Conversions = std::vector<wxString>;

// Checks how conversions are picked out of a format, then whether TranslatedFormat uses a
// translation or falls back to the identifier, first with catalogs made in memory and then with
// the build's own. The lookups go through the process-wide wxTranslations object, so a test
// installs one before it calls TranslatedFormat and removes it afterwards.
TEST(MessageFormat, ConversionsInOrder) {
    // In "%-10s" the scan passes over "-10" and ends with the s. In "%l" the l is a length
    // modifier, so the scan reaches the end of the text and the piece counts as written.
    const std::pair<const char*, Conversions> Cases[] = {
        {"no conversion", {}},
        {"%s Installer", {"%s"}},
        {"Platz %s, benötigter Platz %s", {"%s", "%s"}},
        {"100%% sicher: %s", {"%s"}},
        {"%d von %s", {"%d", "%s"}},
        {"%-10s|%5.2ls|%2$s", {"%-10s", "%5.2ls", "%2$s"}},
        {"%n", {"%n"}},
        {"am Ende %", {"%"}},
        {"%l", {"%l"}},
    };
    for (const auto& [format, expected] : Cases) {
        EXPECT_EQ(FormatConversions(wxString::FromUTF8(format)), expected) << format;
    }
}

// A catalog held in memory, offered for every language.
class MemoryLoader : public wxTranslationsLoader {
  public:
    explicit MemoryLoader(std::string bytes) : Bytes(std::move(bytes)) {}
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString&) override {
        // The buffer only points into Bytes, which must stay unchanged while it is in use.
        return wxMsgCatalog::CreateFromData(
            wxScopedCharBuffer::CreateNonOwned(Bytes.data(), Bytes.size()), domain);
    }
    wxArrayString GetAvailableTranslations(const wxString&) const override {
        wxArrayString languages;
        languages.Add(wxT("en"));
        return languages;
    }

  private:
    std::string Bytes;
};

class WithCatalog {
  public:
    // A copy's destructor would remove the shared translations while the first object still needs
    // them.
    WithCatalog(const WithCatalog&) = delete;
    WithCatalog& operator=(const WithCatalog&) = delete;
    explicit WithCatalog(const std::map<std::string, std::string>& translations) {
        auto* made = new wxTranslations;
        // The translations object takes over the loader, and Set takes over the translations
        // object, so nothing here is deleted by hand. The loader must be in place before
        // AddCatalog asks it for the catalog.
        made->SetLoader(new MemoryLoader(MoBytes(translations)));
        wxTranslations::Set(made);
        made->SetLanguage(wxT("en"));
        // The identifiers are German; by default AddCatalog takes them for US English.
        made->AddCatalog(wxT("setup"), wxLANGUAGE_GERMAN);
    }
    ~WithCatalog() { wxTranslations::Set(nullptr); }
};

TEST(MessageFormat, ATranslationIsAFormatOnlyWithItsIdentifiersConversions) {
    const std::string banner = "%s Installer", space = "Verfügbarer Platz %s, benötigter Platz %s";
    // (case, translation of the identifier, whether the translation is used)
    const struct {
        const char* Name;
        std::string Identifier, Translation;
        bool Used;
    } Cases[] = {
        {"the same conversion", banner, "%s installer", true},
        {"a percent sign as text", banner, "%s installer (100%%)", true},
        {"one conversion too many", banner, "%s %s %s %s %s %s Installer", false},
        {"one conversion too few", space, "Space available %s", false},
        {"another conversion", banner, "%d Installer", false},
        {"a write through an argument", banner, "%s%n Installer", false},
        {"a width added", banner, "%-20s Installer", false},
        {"a lone percent sign at the end", banner, "%s Installer 100%", false},
        {"both conversions kept", space, "Space available %s, space needed %s", true},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        // A named object, so the catalog stays installed until the end of this round.
        WithCatalog catalog(std::map<std::string, std::string>{{c.Identifier, c.Translation}});
        const wxString identifier = wxString::FromUTF8(c.Identifier);
        // The rows marked true also show that the catalog was loaded, as their translations differ
        // from the identifiers.
        const wxString expected = wxString::FromUTF8(c.Used ? c.Translation : c.Identifier);
        EXPECT_EQ(TranslatedFormat(identifier.wc_str()), expected);
    }
}

TEST(MessageFormat, EveryTranslationOfTheBuildsCatalogsIsUsed) {
    // The path must be known before AddCatalog searches for the files.
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxT(SETUP_CATALOG_DIR));
    for (const char* language : {"en", "de"}) {
        auto* translations = new wxTranslations;
        wxTranslations::Set(translations);
        translations->SetLanguage(language);
        translations->AddCatalog(wxT("setup"), wxLANGUAGE_GERMAN);
        for (const wchar_t* id : Message::All) {
            // The plain lookup gives the translation unchecked. A difference means that
            // TranslatedFormat refused it and returned the identifier.
            EXPECT_EQ(TranslatedFormat(id), _(id)) << language << ": " << wxString(id);
        }
        wxTranslations::Set(nullptr);
    }
}
}  // namespace
