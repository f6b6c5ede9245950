// Language choice and message catalogs: the user's language when the package has a catalog
// directory for it, English otherwise.
#include "app/locale_init.h"

#include <wx/filefn.h>
#include <wx/translation.h>

namespace {
// The catalog directory of a short language code, where the catalog loader looks for it: an
// empty source directory means the working directory.
wxString CatalogDir(const wxString& sourceDir, const wxString& shortCode) {
    if (sourceDir.empty()) return shortCode;
    return sourceDir + wxT("/") + shortCode;
}

int RunLanguage(const wxString& sourceDir) {
    const wxLanguageInfo* user = wxLocale::GetLanguageInfo(wxLANGUAGE_DEFAULT);
    if (!user) return wxLANGUAGE_ENGLISH;
    wxString shortCode = user->CanonicalName.BeforeFirst(wxT('_'));
    if (wxDirExists(CatalogDir(sourceDir, shortCode))) return wxLANGUAGE_DEFAULT;
    return wxLANGUAGE_ENGLISH;
}
}  // namespace

// The package's catalog directories are searched before the system's; the results of Init and
// AddCatalog say nothing useful (a German run needs no catalog at all) and are not looked at.
void InitLocale(wxLocale& locale, const wxString& sourceDir) {
    int language = RunLanguage(sourceDir);
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(sourceDir);
    locale.Init(language, wxLOCALE_LOAD_DEFAULT);
    wxConvUI = &wxConvUTF8;
    locale.AddCatalog(wxT("setup"), wxLANGUAGE_GERMAN, wxT("UTF-8"));
    locale.AddCatalog(wxT("wxstd"), wxLANGUAGE_ENGLISH, wxT("UTF-8"));
}
