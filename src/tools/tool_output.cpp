// Writing mkpayload's output and diagnostics.
#include "tools/tool_output.h"

// Byte output throughout: standard error also carries the toolkit's own byte-oriented log.
void Print(FILE* stream, const wxString& text) {
    wxScopedCharBuffer bytes = text.mb_str(wxConvLibc);
    if (!bytes.data() || (bytes.length() == 0 && !text.empty())) bytes = text.utf8_str();
    fputs(bytes.data(), stream);
}

void Complain(const wxString& message) {
    Print(stderr, "mkpayload: " + message + "\n");
}

wxString CountOf(size_t count, const char* singular, const char* plural) {
    return wxString::Format("%zu %s", count, count == 1 ? singular : plural);
}
