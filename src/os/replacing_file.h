// A file written under a temporary name beside its path and renamed into place only when it is
// whole, so that the path holds either what was there before or the complete new file.
#pragma once

#include <sys/types.h>
#include <wx/file.h>
#include <wx/string.h>

#include <string>

class ReplacingFile {
  public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();  // an uncommitted temporary file is removed

    // Creates the temporary file; false with error naming path and the system's reason.
    bool Create(const wxString& path, wxString& error);

    // The open temporary file, for a stream to write through.
    wxFile& File() { return Temporary; }

    // "cannot write PATH: reason" after a failed write through File(), else "".
    wxString WriteFailure() const;

    // Gives the file its mode, flushes it to disk and renames it to the path. The reason of an
    // earlier write failure of File() is reported here.
    bool Commit(mode_t mode, wxString& error);

  private:
    wxString Path;
    wxString TemporaryPath;
    wxFile Temporary;
};

// The whole of bytes at path with the given mode, or error and path as it was.
bool WriteWholeFile(const wxString& path, const std::string& bytes, mode_t mode, wxString& error);
