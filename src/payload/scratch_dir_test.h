// Scratch directory for the payload tool's unit tests: made fresh under /tmp, removed afterwards.
#pragma once

#include <sys/stat.h>
#include <utime.h>
#include <wx/filename.h>
#include <wx/string.h>

#include <cstdlib>
#include <fstream>
#include <string>

// Owns one directory tree for the life of the object: Write fills it with files of a chosen mode
// and mtime, and the destructor deletes it whole, so a copy would delete the same tree twice.
class ScratchDir {
  public:
    ScratchDir() {
        // An array, since mkdtemp overwrites the X's in place.
        char pattern[] = "/tmp/mkpayload-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made) path_ = made;
    }
    ~ScratchDir() {
        if (!path_.empty()) wxFileName::Rmdir(path_, wxPATH_RMDIR_RECURSIVE);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const wxString& Path() const { return path_; }
    wxString operator/(const wxString& name) const { return path_ + "/" + name; }

    // Writes a file (parents created) with the given permission bits and, when not 0, mtime.
    wxString Write(const wxString& name, const std::string& content, int mode = 0644,
                   time_t mtime = 0) const {
        const wxString path = *this / name;
        wxFileName::Mkdir(wxFileName(path).GetPath(), 0755, wxPATH_MKDIR_FULL);
        // The temporary stream closes as this statement ends; a flush after utime would reset the
        // mtime.
        std::ofstream(path.ToStdString(), std::ios::binary) << content;
        // Creation is subject to the umask; chmod sets the exact bits.
        chmod(path.fn_str(), mode);
        if (mtime != 0) {
            struct utimbuf times = {mtime, mtime};
            utime(path.fn_str(), &times);
        }
        return path;
    }

  private:
    wxString path_;
};

// A file that cannot be opened reads as an empty string, just like an empty file.
inline std::string ReadWholeFile(const wxString& path) {
    std::ifstream in(path.ToStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
