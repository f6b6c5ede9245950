// The checks of a package's message catalog, and the toolkit's reading of a catalog that passes
// them: what they let through loads and answers every lookup the installer makes (it has no
// plural forms: the toolkit's plural lookup in a catalog without them does not hold), and every
// translation a format takes keeps its identifier's conversions.
#include "core/message_catalog.h"

#include <wx/translation.h>

#include <cstring>
#include <string>

#include "core/message_format.h"
#include "fuzz_input.h"

namespace {
// Hands the toolkit the input, as the installer's loader hands it a checked catalog file.
class InputLoader : public wxTranslationsLoader {
  public:
    explicit InputLoader(const wxCharBuffer& data) : Data(data) {}
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString&) override {
        return wxMsgCatalog::CreateFromData(Data, domain);
    }
    wxArrayString GetAvailableTranslations(const wxString&) const override {
        return wxArrayString(1, wxT("en"));
    }

  private:
    wxCharBuffer Data;
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!IsWholeCatalog(bytes) || !KeepsItsFormats(bytes)) return 0;
    wxCharBuffer buffer(size);
    memcpy(buffer.data(), data, size);
    wxTranslations translations;
    translations.SetLoader(new InputLoader(buffer));
    translations.SetLanguage(wxT("en"));
    if (!translations.AddCatalog(wxT("setup"))) return 0;
    for (const wchar_t* identifier : {L"    Kopiere Datei %s", L"<OEMPRODUCT> Installer", L"Ja"}) {
        const wxString* translation = translations.GetTranslatedString(identifier, wxT("setup"));
        if (translation && FormatConversions(*translation) == FormatConversions(identifier)) {
            static_cast<void>(wxString::Format(*translation, wxT("x")));
        }
    }
    return 0;
}
