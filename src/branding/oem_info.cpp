// Built-in OEM values and the product title from the OEM information file.
#include "branding/oem_info.h"

#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/mstream.h>
#include <wx/utils.h>

#include <string>

#include "core/installation_layout.h"
#include "os/file_head.h"
#include "os/home_directory.h"
#include "version.h"

const wxChar OemDefaultTitle[] = wxT("Telvar ISDN");
const wxChar OemMail[] = wxT("isdn-support@haldor.example");
const wxChar OemUrl[] = wxT("https://www.haldor.example/isdn");
const wxChar OemYear[] = wxT("2020");
const wxChar OemName[] = wxT("Haldor Aktiengesellschaft");
const wxChar VersionSuffix[] = wxT(SETUP_VERSION_SUFFIX);

namespace {
const wxChar TitleKey[] = wxT("/OEM/AppTitle");
// Enough for any OEM file; what lies beyond is never read.
constexpr size_t OemInfoReadLimit = 64 * 1024;
// The title stands in banners and questions on root's terminal: longer than a few console lines
// it is no title, and a control character in it would be a command to the terminal.
constexpr size_t TitleLengthLimit = 200;

wxString ShownTitle(const wxString& title) {
    wxString shown;
    for (wxUniChar c : title.Left(TitleLengthLimit)) {
        const wxUint32 code = c.GetValue();
        const bool control = code < 0x20 || (code >= 0x7f && code < 0xa0);
        shown += control ? wxUniChar('?') : c;
    }
    return shown;
}
}  // namespace

wxString OemInfoPath(const wxString& dir) {
    if (dir.empty()) return OemInfoFileName;
    if (dir.EndsWith(wxT("/"))) return dir + OemInfoFileName;
    return dir + wxT("/") + OemInfoFileName;
}

// The reader takes a relative path against the home directory and expands environment
// references in the value; both are part of how a redistributor may write the file. The file is
// read once, from the descriptor that was checked to be a regular file: a FIFO or device under
// the name, even one put there after a look, never holds the run.
wxString ReadOemTitle(const wxString& path) {
    const wxString file = wxIsAbsolutePath(path) ? path : HomeDirectory() + wxT("/") + path;
    std::string bytes;
    if (!ReadFileHead(file, OemInfoReadLimit, bytes)) return OemDefaultTitle;
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxFileConfig config(stream, wxConvAuto());
    return ShownTitle(config.Read(TitleKey, wxString(OemDefaultTitle)));
}
