// Language choice and message catalogs: the user's language when the package has a catalog
// directory for it, English otherwise.
#include "app/locale_init.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/message_catalog.h"

namespace {
// The variables that name the user's language, in the order the C library gives them weight.
const char* const LanguageVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

// The value of the first of the variables that is set; empty when none is.
wxString UserLocaleName() {
    for (const char* variable : LanguageVariables) {
        wxString value;
        if (wxGetEnv(variable, &value) && !value.empty()) return value;
    }
    return wxString();
}

// The language part of a locale name: de_CH of de_CH.UTF-8@euro.
wxString LanguagePart(const wxString& name) {
    return name.BeforeFirst(wxT('@')).BeforeFirst(wxT('.'));
}

// Unset, C and POSIX, with any codeset (C.UTF-8): the locale every C library has built in.
bool IsPlainLocale(const wxString& name) {
    const wxString language = LanguagePart(name);
    return language.empty() || language == wxT("C") || language == wxT("POSIX");
}

// The user's language from a locale name such as de_CH.UTF-8 or sr_RS.UTF-8@latin. A plain
// locale counts as US English. Null when the language database does not know it.
const wxLanguageInfo* UserLanguage() {
    wxString name = UserLocaleName();
    wxString modifier = name.Find(wxT('@')) != wxNOT_FOUND ? name.AfterFirst(wxT('@')) : "";
    wxString language = LanguagePart(name);
    if (IsPlainLocale(name)) return wxLocale::GetLanguageInfo(wxLANGUAGE_ENGLISH_US);
    const wxLanguageInfo* info = nullptr;
    if (!modifier.empty()) info = wxLocale::FindLanguageInfo(language + wxT("@") + modifier);
    return info ? info : wxLocale::FindLanguageInfo(language);
}

// The catalog directory of a short language code, where the catalog loader looks for it: an
// empty source directory means the working directory.
wxString CatalogDir(const wxString& sourceDir, const wxString& shortCode) {
    if (sourceDir.empty()) return shortCode;
    return sourceDir + wxT("/") + shortCode;
}

// The package's catalog of a domain in a language directory, where the toolkit's loader looks
// first: below LC_MESSAGES, then in the directory itself. Empty when the package has none.
wxString PackageCatalogPath(const wxString& sourceDir, const wxString& language,
                            const wxString& domain) {
    const wxString directory = CatalogDir(sourceDir, language);
    for (const wxString& path : {directory + wxT("/LC_MESSAGES/") + domain + wxT(".mo"),
                                 directory + wxT("/") + domain + wxT(".mo")}) {
        if (wxFileExists(path)) return path;
    }
    return wxString();
}

bool ReadCatalogFile(const wxString& path, std::string& bytes) {
    wxFile file(path);
    const wxFileOffset length = file.IsOpened() ? file.Length() : wxInvalidOffset;
    if (length == wxInvalidOffset) return false;
    bytes.resize(static_cast<size_t>(length));
    return file.Read(bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// Offers as available only the run's own language, under its full and its short name, where a
// catalog of the domain is found for it. The toolkit's own loader lists every language directory
// of every lookup prefix for each catalog added, some 1,800 system calls for nothing: the run's
// language is fixed before any catalog is looked for. A catalog found while looking is kept for
// the load that follows (only the toolkit can delete one).
//
// The package's own catalogs come from the medium or the product directory, maybe cut short or
// damaged, and the toolkit reads outside a catalog whose tables point beyond it: each is checked
// first, and the toolkit gets the bytes that were checked. A catalog that fails counts as missing.
class RunLanguageLoader : public wxTranslationsLoader {
  public:
    RunLanguageLoader(const wxString& language, const wxString& sourceDir)
        : Language(language), SourceDir(sourceDir) {}

    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override {
        auto found = Found.find(domain + wxT("/") + lang);
        if (found == Found.end()) return Load(domain, lang);
        wxMsgCatalog* catalog = found->second;
        Found.erase(found);
        return catalog;
    }

    wxArrayString GetAvailableTranslations(const wxString& domain) const override {
        wxArrayString available;
        for (const wxString& name : {Language, Language.BeforeFirst(wxT('_'))}) {
            if (name.empty() || available.Index(name) != wxNOT_FOUND) continue;
            const wxString key = domain + wxT("/") + name;
            if (Found.count(key) == 0) {
                wxMsgCatalog* catalog = Load(domain, name);
                if (!catalog) continue;
                Found[key] = catalog;
            }
            available.Add(name);
        }
        return available;
    }

  private:
    wxMsgCatalog* Load(const wxString& domain, const wxString& lang) const {
        const wxString path = PackageCatalogPath(SourceDir, lang, domain);
        if (path.empty()) return Files.LoadCatalog(domain, lang);
        if (Rejected.count(path) != 0) return nullptr;
        std::string bytes;
        if (!ReadCatalogFile(path, bytes) || !IsWholeCatalog(bytes)) {
            return Rejection(path,
                             wxT("Couldn't use catalog %s: it is not a whole message catalog"));
        }
        if (!KeepsItsFormats(bytes)) {
            return Rejection(path, wxT("Couldn't use catalog %s: a translation in it does not keep "
                                       "the formatting codes of its original"));
        }
        wxCharBuffer data(bytes.size());
        std::copy(bytes.begin(), bytes.end(), data.data());
        return wxMsgCatalog::CreateFromData(data, domain);
    }

    wxMsgCatalog* Rejection(const wxString& path, const wxChar* warning) const {
        Rejected.insert(path);
        wxLogWarning(warning, path);
        return nullptr;
    }

    wxString Language;
    wxString SourceDir;
    mutable wxFileTranslationsLoader Files;
    mutable std::map<wxString, wxMsgCatalog*> Found;
    // Warned about once, however often the toolkit asks.
    mutable std::set<wxString> Rejected;
};

int RunLanguage(const wxLanguageInfo* user, const wxString& sourceDir) {
    if (!user) return wxLANGUAGE_ENGLISH;
    wxString shortCode = user->CanonicalName.BeforeFirst(wxT('_'));
    if (wxDirExists(CatalogDir(sourceDir, shortCode))) return wxLANGUAGE_DEFAULT;
    return wxLANGUAGE_ENGLISH;
}
}  // namespace

// The package's catalog directories are searched before the system's; the results of Init and
// AddCatalog say nothing useful (a German run needs no catalog at all) and are not looked at.
void InitLocale(wxLocale& locale, const wxString& sourceDir) {
    // The toolkit would also look for its own catalog, whose formats it uses unchecked, in the
    // directories LC_PATH names; a user's environment kept by su or sudo -E would name them.
    unsetenv("LC_PATH");
    const wxLanguageInfo* user = UserLanguage();
    int language = RunLanguage(user, sourceDir);
    const wxString catalogLanguage = language == wxLANGUAGE_DEFAULT
                                         ? user->CanonicalName
                                         : wxLocale::GetLanguageCanonicalName(language);
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(sourceDir);
    // Translations set up before Init are kept by it.
    auto* translations = new wxTranslations;
    translations->SetLoader(new RunLanguageLoader(catalogLanguage, sourceDir));
    wxTranslations::Set(translations);
    {
        // A plain locale needs no locale data, and a root file system without any (a rescue
        // system, a container, a bare installation medium) gets no warning about it.
        std::unique_ptr<wxLogNull> quiet;
        if (IsPlainLocale(UserLocaleName())) quiet = std::make_unique<wxLogNull>();
        locale.Init(language, wxLOCALE_LOAD_DEFAULT);
    }
    // The toolkit picks the catalogs' language from the environment by rules of its own (it skips
    // a C value and reads LANGUAGE); the run's language is the one chosen above. A locale the C
    // library lacks leaves Init without effect, and the language is still the user's.
    translations->SetLanguage(catalogLanguage);
    wxConvUI = &wxConvUTF8;
    locale.AddCatalog(wxT("setup"), wxLANGUAGE_GERMAN, wxT("UTF-8"));
    locale.AddCatalog(wxT("wxstd"), wxLANGUAGE_ENGLISH, wxT("UTF-8"));
}
