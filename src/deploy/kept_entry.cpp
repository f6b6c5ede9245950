// Keeping what somebody else put at one of the installation's names, and saying so.
#include "deploy/kept_entry.h"

#include "os/entry_kind.h"

bool KeepsSomebodyElses(const wxString& path, const std::function<bool(const wxString&)>& made,
                        SetupLog& log, const wxString& consequence) {
    if (!EntryExists(path) || made(path)) return false;
    log.Write(wxString::Format(wxT("Kept %s, which the installation did not make"), path) +
              (consequence.empty() ? wxString() : wxT(": ") + consequence));
    return true;
}
