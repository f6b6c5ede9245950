// The setup log: its place in the home directory, its opening, and the line writers.
#include "core/setup_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdarg>
#include <cwchar>
#include <string>

#include "core/messages.h"
#include "os/entry_kind.h"
#include "os/home_directory.h"
#include "os/system_info.h"

namespace {
const wxChar LogFileName[] = wxT("setup.log");
const char StartLineFormat[] = "--- Installer started on %s\n";
const char RawLineFormat[] = "   %s\n";
constexpr mode_t LogFileMode = 0644;

// Wide text in the multibyte encoding of the current locale; false when a character has no
// representation there.
bool ToLocaleBytes(const wxString& text, std::string& bytes) {
    bytes.clear();
    mbstate_t state{};
    char buffer[MB_LEN_MAX];
    const wchar_t* characters = text.wc_str();
    for (size_t i = 0; i < text.length(); ++i) {
        size_t length = wcrtomb(buffer, characters[i], &state);
        if (length == static_cast<size_t>(-1)) return false;
        bytes.append(buffer, length);
    }
    return true;
}

// Callers hand wide strings for "%s", but the wide printf family reads "%s" as a byte string:
// give every plain "%s" (and "%c") the wide length modifier.
wxString WidenStringConversions(const wchar_t* format) {
    wxString widened;
    for (const wchar_t* p = format; *p; ++p) {
        widened += *p;
        if (*p != L'%') continue;
        ++p;
        while (*p && wcschr(L"-+ #0123456789.*$", *p)) widened += *p++;
        bool sized = false;
        while (*p && wcschr(L"hlLqjzt", *p)) {
            widened += *p++;
            sized = true;
        }
        if (!*p) break;
        if (!sized && (*p == L's' || *p == L'c')) widened += L'l';
        widened += *p;
    }
    return widened;
}

// The owner of the directory the log is in may own it too: a HOME that sudo kept is the user's,
// whose own log that is. Anyone else's file, or a file with a second name elsewhere, would let
// the run's root rights write where that user could not.
bool IsTrustedLogFile(const struct stat& file, const struct stat& dir) {
    return file.st_nlink == 1 && (file.st_uid == geteuid() || file.st_uid == dir.st_uid);
}

void WarnLogNotUsed(const wxString& path) {
    wxLogWarning(_(Message::LogNotUsed), path);
}

// Opens for appending as fopen's "a" would, except that a symbolic link at the path is not
// followed and only a regular file of trusted ownership with one link is accepted: the installer
// runs as root, and the log lives in a directory that its user controls. The file is looked at
// through the directory it was opened in, so the checks and the open see the same entries. A FIFO
// there would otherwise stall the run at its start.
FILE* OpenForAppend(const wxString& path) {
    const wxString dirPath = path.Find('/') == wxNOT_FOUND  ? wxString(".")
                             : path.BeforeLast('/').empty() ? wxString("/")
                                                            : path.BeforeLast('/');
    int dirFd = open(FsPath(dirPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return nullptr;
    int fd =
        openat(dirFd, FsPath(path.AfterLast('/')).c_str(),
               O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, LogFileMode);
    if (fd < 0 && errno == ELOOP) WarnLogNotUsed(path);
    struct stat file, dir;
    const bool regular = fd >= 0 && fstat(fd, &file) == 0 && S_ISREG(file.st_mode);
    const bool trusted = regular && fstat(dirFd, &dir) == 0 && IsTrustedLogFile(file, dir);
    close(dirFd);
    if (regular && !trusted) WarnLogNotUsed(path);
    if (!trusted || fcntl(fd, F_SETFL, O_APPEND) != 0) {
        if (fd >= 0) close(fd);
        return nullptr;
    }
    FILE* log = fdopen(fd, "a");
    if (!log) close(fd);
    return log;
}

wxString FormatLogMessage(const wxChar* format, va_list args) {
    return wxString::FormatV(WidenStringConversions(format), args);
}
}  // namespace

wxString SetupLogPath() {
    return wxFileName(HomeDirectory(), LogFileName).GetFullPath();
}

FILE* OpenSetupLog(const wxString& path, time_t startTime) {
    FILE* log = OpenForAppend(path);
    if (!log) return nullptr;
    std::string timestamp;
    if (!ToLocaleBytes(LogTimestamp(startTime), timestamp)) timestamp.clear();
    fprintf(log, StartLineFormat, timestamp.c_str());
    return log;
}

wxString LogTimestamp(time_t when) {
    struct tm local;
    if (!localtime_r(&when, &local)) return wxString();
    wchar_t text[256];
    size_t length = wcsftime(text, WXSIZEOF(text), L"%c", &local);
    return wxString(text, length);
}

void WriteLogEntry(FILE* log, const wxChar* format, ...) {
    if (!log) return;
    wxString timestamp = LogTimestamp(CurrentTime());
    va_list args;
    va_start(args, format);
    wxString message = FormatLogMessage(format, args);
    va_end(args);
    std::string line;
    if (!ToLocaleBytes(timestamp + wxT(": ") + message + wxT("\n"), line)) return;
    fwrite(line.data(), 1, line.size(), log);
}

void WriteLogMessage(FILE* log, const wxString& message) {
    WriteLogEntry(log, wxT("%s"), static_cast<const wchar_t*>(message.wc_str()));
}

void WriteLogRawLine(FILE* log, const wxString& text) {
    if (!log) return;
    std::string bytes;
    if (!ToLocaleBytes(text, bytes)) bytes.clear();
    fprintf(log, RawLineFormat, bytes.c_str());
}
