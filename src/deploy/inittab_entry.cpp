// The driver's entry in a SysV inittab, placed before the closing comment line.
#include "deploy/inittab_entry.h"

#include <wx/filefn.h>
#include <wx/regex.h>
#include <wx/textfile.h>

#include "deploy/text_file_update.h"

namespace {

size_t EntryIndex(const wxTextFile& file) {
    wxRegEx endComment(wxT("^# [Ee]nd of .*$"), wxRE_EXTENDED);
    for (size_t i = 0; i < file.GetLineCount(); ++i) {
        if (endComment.Matches(file.GetLine(i))) return i;
    }
    return file.GetLineCount();
}

// Appending after a last line without its ending would glue the entry onto that line.
void EndLastLine(wxTextFile& file) {
    size_t count = file.GetLineCount();
    if (count == 0 || file.GetLineType(count - 1) != wxTextFileType_None) return;
    wxString last = file.GetLine(count - 1);
    file.RemoveLine(count - 1);
    file.AddLine(last, wxTextFileType_Unix);
}

}  // namespace

bool InsertInittabEntry(const wxString& path, const wxString& entry) {
    if (!wxFileExists(path)) return false;
    wxTextFile file(path);
    if (!file.Open()) return false;

    size_t index = EntryIndex(file);
    if (index == file.GetLineCount()) EndLastLine(file);
    file.InsertLine(entry, index, wxTextFileType_Unix);
    WriteTextFileAtomically(file);
    return true;
}
