// Writing a file under a temporary name and renaming it into place.
#include "os/replacing_file.h"

#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

wxString Failure(const char* what, const wxString& path, int reason) {
    return wxString::Format("cannot %s %s: %s", what, path, strerror(reason));
}

// A hidden name in the same directory, so that the rename stays on one file system and a reader
// of the directory never takes the unfinished file for the real one.
wxString TemporaryTemplate(const wxString& path) {
    const wxFileName name(path);
    const wxString dir = name.GetPath();
    return (dir.empty() ? wxString() : dir + "/") + "." + name.GetFullName() + ".XXXXXX";
}

}  // namespace

ReplacingFile::~ReplacingFile() {
    if (!Temporary.IsOpened()) return;
    wxLogNull quiet;  // whatever failed was reported already
    Temporary.Close();
    unlink(TemporaryPath.fn_str());
}

bool ReplacingFile::Create(const wxString& path, wxString& error) {
    Path = path;
    const wxString templateName = TemporaryTemplate(path);  // the buffer below lives in it
    const wxScopedCharBuffer pattern = templateName.fn_str();
    std::vector<char> name(pattern.data(), pattern.data() + pattern.length() + 1);
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        error = Failure("create", path, errno);
        return false;
    }
    TemporaryPath = wxString(name.data(), wxConvFile);
    Temporary.Attach(fd);
    return true;
}

wxString ReplacingFile::WriteFailure() const {
    return Temporary.GetLastError() != 0 ? Failure("write", Path, Temporary.GetLastError())
                                         : wxString();
}

bool ReplacingFile::Commit(mode_t mode, wxString& error) {
    const int fd = Temporary.fd();
    int reason = Temporary.GetLastError();
    if (reason == 0 && (fchmod(fd, mode) != 0 || fsync(fd) != 0)) reason = errno;
    if (reason == 0 && close(Temporary.Detach()) != 0) reason = errno;
    if (reason == 0 && rename(TemporaryPath.fn_str(), Path.fn_str()) != 0) reason = errno;
    if (reason == 0) return true;
    error = Failure("write", Path, reason);
    if (Temporary.IsOpened()) Temporary.Close();
    unlink(TemporaryPath.fn_str());
    return false;
}

bool WriteWholeFile(const wxString& path, const std::string& bytes, mode_t mode, wxString& error) {
    wxLogNull quiet;  // the failure is reported through error, once
    ReplacingFile file;
    if (!file.Create(path, error)) return false;
    if (file.File().Write(bytes.data(), bytes.size()) != bytes.size()) {
        error = file.WriteFailure().empty() ? Failure("write", path, EIO) : file.WriteFailure();
        return false;
    }
    return file.Commit(mode, error);
}
