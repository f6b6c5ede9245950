// The setup log: its place in the home directory, its opening, and the line writers.
#include "core/setup_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cwchar>
#include <string>

#include "core/message_format.h"
#include "core/messages.h"
#include "os/entry_kind.h"
#include "os/home_directory.h"
#include "os/system_info.h"

namespace {
const wxChar LogFileName[] = wxT("setup.log");
const char StartLinePrefix[] = "--- Installer started on ";
const char RawLinePrefix[] = "   ";
constexpr mode_t LogFileMode = 0644;

// What a character the locale cannot encode becomes in an entry.
const char Unencodable = '?';

enum class UnencodableCharacter { FailsTheText, Replaced };

// Wide text in the multibyte encoding of the current locale; false when a character has no
// representation there and is not to be replaced.
bool ToLocaleBytes(const wxString& text, std::string& bytes,
                   UnencodableCharacter rule = UnencodableCharacter::FailsTheText) {
    bytes.clear();
    mbstate_t state{};
    char buffer[MB_LEN_MAX];
    const wchar_t* characters = text.wc_str();
    for (size_t i = 0; i < text.length(); ++i) {
        size_t length = wcrtomb(buffer, characters[i], &state);
        if (length == static_cast<size_t>(-1)) {
            if (rule == UnencodableCharacter::FailsTheText) return false;
            state = mbstate_t{};
            bytes += Unencodable;
            continue;
        }
        bytes.append(buffer, length);
    }
    return true;
}

// The owner of the directory the log is in may own it too: a HOME that sudo kept is the user's,
// whose own log that is. Anyone else's file, or a file with a second name elsewhere, would let
// the run's root rights write where that user could not.
bool IsTrustedLogFile(const struct stat& file, const struct stat& dir) {
    return file.st_nlink == 1 && (file.st_uid == geteuid() || file.st_uid == dir.st_uid);
}

void WarnLogNotUsed(const wxString& path) {
    wxLogWarning(TranslatedFormat(Message::LogNotUsed), path);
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
    if (!log) {
        close(fd);
        return nullptr;
    }
    // Another run may write to the same log at the same time: each line goes to the file in one
    // write of its own, which appends it whole, never the part of a line a full buffer holds.
    setvbuf(log, nullptr, _IONBF, 0);
    return log;
}
}  // namespace

wxString SetupLogPath() {
    return wxFileName(HomeDirectory(), LogFileName).GetFullPath();
}

wxString LogTimestamp(time_t when) {
    struct tm local;
    if (!localtime_r(&when, &local)) return wxString();
    wchar_t text[256];
    size_t length = wcsftime(text, WXSIZEOF(text), L"%c", &local);
    return wxString(text, length);
}

SetupLog::SetupLog(const wxString& path, time_t startTime)
    : FilePath(path), File(OpenForAppend(path)) {
    if (!File) return;
    std::string timestamp;
    if (!ToLocaleBytes(LogTimestamp(startTime), timestamp)) timestamp.clear();
    WriteLine(StartLinePrefix + timestamp + "\n");
}

SetupLog::~SetupLog() {
    if (File) fclose(File);
}

// An entry is often the only record of a failure, and its path may hold characters a C or POSIX
// locale (a job run without LANG) has no bytes for: they are shown as "?", the entry stays.
void SetupLog::Write(const wxString& message) {
    if (!File) return;
    std::string line;
    static_cast<void>(ToLocaleBytes(LogTimestamp(CurrentTime()) + wxT(": ") + message + wxT("\n"),
                                    line, UnencodableCharacter::Replaced));
    WriteLine(line);
}

void SetupLog::WriteRawLine(const wxString& text) {
    if (!File) return;
    std::string bytes;
    if (!ToLocaleBytes(text, bytes)) bytes.clear();
    // A line ends at a NUL a command printed, which would make the log a binary file for grep.
    WriteLine(RawLinePrefix + std::string(bytes.c_str()) + "\n");
}

// The stream is unbuffered, so the whole line is one write.
void SetupLog::WriteLine(const std::string& line) {
    fwrite(line.data(), 1, line.size(), File);
}

void SetupLog::Flush() {
    if (File) fflush(File);
}
