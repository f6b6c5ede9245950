// Console output in wide characters, and the yes/no question.
#include "app/console.h"

#include <unistd.h>
#include <wx/crt.h>

#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <string>

#include "core/abort_signal.h"

namespace {
FILE* Out = stdout;
FILE* In = stdin;

constexpr size_t AnswerBytes = 511;

// Reads one answer line straight from the descriptor, a byte at a time, so that whatever
// follows the line stays in the input for the next question and a signal can end the wait.
// Returns false at the end of input, on a read error, or when a signal is recorded.
bool ReadAnswerLine(std::string& line) {
    line.clear();
    int fd = fileno(In);
    while (line.size() < AnswerBytes) {
        if (!WaitReadable(fd)) return false;
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return !line.empty();
        line += c;
        if (c == '\n') break;
    }
    return true;
}

// The first character of the answer in the locale's encoding; 0 when it does not decode.
wchar_t FirstCharacter(const std::string& line) {
    mbstate_t state{};
    wchar_t wc = 0;
    size_t n = mbrtowc(&wc, line.data(), line.size(), &state);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) return 0;
    return wc;
}
}  // namespace

void SetConsoleStreams(FILE* out, FILE* in) {
    Out = out;
    In = in;
}

void PrintLine(const wxString& text) {
    wxFputs(text, Out);
    wxFputc(wxT('\n'), Out);
}

void PrintFormatted(const wxString& format, const wxString& argument) {
    wxFprintf(Out, format, argument);
}

bool AskYesNo(const wxString& question) {
    for (;;) {
        PrintFormatted(wxT("%s [Y/n] "), question);
        fflush(Out);
        std::string line;
        if (!ReadAnswerLine(line)) {
            // At the end of input nobody pressed Enter: end the question's line ourselves. After a
            // signal the run frame ends it.
            if (!AbortSignalled()) PrintLine(wxEmptyString);
            return false;
        }
        wchar_t first = FirstCharacter(line);
        if (first == L'\n') return true;
        first = towlower(first);
        if (first == L'y') return true;
        if (first == L'n') return false;
    }
}
