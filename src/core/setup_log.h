// The setup log: where it lives, and the one entry writer every phase uses.
#pragma once

#include <wx/string.h>

#include <cstdio>
#include <ctime>
#include <string>

// "setup.log" in the home directory of the user who runs the installer.
wxString SetupLogPath();

// The local time in the C library's "%c" form of the current locale.
wxString LogTimestamp(time_t when);

// The setup log of one run. It owns its file; a log that could not be opened, or was given no
// path, takes every entry and writes none.
class SetupLog {
  public:
    SetupLog() = default;
    // Opens path for appending and writes the start line with the given start time. A symbolic
    // link or anything else but a regular file at the path is not opened: the installer runs as
    // root in a directory its user controls. Neither is a file with more than one link, or owned
    // by anyone but this user and the owner of the log's directory; a link or such a file is
    // named in a warning on standard error.
    SetupLog(const wxString& path, time_t startTime);
    SetupLog(const SetupLog&) = delete;
    SetupLog& operator=(const SetupLog&) = delete;
    ~SetupLog();

    // The path it was given, also when it could not be opened: the messages name it.
    const wxString& Path() const { return FilePath; }
    bool IsOpen() const { return File != nullptr; }

    // Writes "TIME: message\n" to the file at once, as one write; a '%' in the message stays as it
    // is. A character that the locale cannot encode is written as "?".
    void Write(const wxString& message);

    // Writes one raw line "   text\n" of a command's output; an unencodable line is written
    // empty.
    void WriteRawLine(const wxString& text);

    void Flush();

  private:
    void WriteLine(const std::string& line);

    wxString FilePath;
    FILE* File = nullptr;
};
