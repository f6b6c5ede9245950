// Writing a file under a temporary name beside its target and renaming it over the target, so
// that the target path only ever holds a whole file: the old one or the new one.
#include "os/target_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <wx/log.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "os/entry_kind.h"
#include "os/file_io.h"
#include "os/partial_file.h"

namespace {

mode_t ProcessUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

bool GiveMode(int fd, const std::string& target, int mode, TargetMode rule) {
    struct stat old;
    if (rule == TargetMode::KeepExisting && lstat(target.c_str(), &old) == 0 &&
        S_ISREG(old.st_mode)) {
        // Only the administrator may give a file away; anyone else writes only their own files.
        if (fchown(fd, old.st_uid, old.st_gid) != 0 && geteuid() == 0) return false;
        return fchmod(fd, old.st_mode & 07777) == 0;
    }
    const mode_t bits = rule == TargetMode::Exact ? (mode & 07777) : (mode & ~ProcessUmask());
    return fchmod(fd, bits & 07777) == 0;
}

std::vector<char> AttributeNames(const std::string& path) {
    std::vector<char> names;
    for (;;) {
        ssize_t size = llistxattr(path.c_str(), nullptr, 0);
        if (size <= 0) return {};
        names.resize(static_cast<size_t>(size));
        size = llistxattr(path.c_str(), names.data(), names.size());
        if (size >= 0) {
            names.resize(static_cast<size_t>(size));
            return names;
        }
        if (errno != ERANGE) return {};
    }
}

bool CopyAttribute(const std::string& path, const char* name, int fd) {
    ssize_t size = lgetxattr(path.c_str(), name, nullptr, 0);
    if (size < 0) return errno == ENODATA;
    std::vector<char> value(static_cast<size_t>(size));
    size = lgetxattr(path.c_str(), name, value.data(), value.size());
    if (size < 0) return false;
    return fsetxattr(fd, name, value.data(), static_cast<size_t>(size), 0) == 0;
}

}  // namespace

// Where nothing can be looked at, nothing is in the way; the creation then names the reason.
bool IsReplaceableTarget(const wxString& path) {
    struct stat entry;
    if (lstat(FsPath(path).c_str(), &entry) != 0) return true;
    return S_ISREG(entry.st_mode) || S_ISLNK(entry.st_mode);
}

TargetFile::~TargetFile() {
    Drop();
}

bool TargetFile::Create(const wxString& path, int mode, TargetMode rule) {
    Drop();
    Target = FsPath(path);
    if (!IsReplaceableTarget(path)) {
        wxLogError(wxT("'%s' is neither a regular file nor a symbolic link; it is left as it is"),
                   ShownPath(Target));
        return false;
    }
    // Beside the target, hidden, and marked as partial, so that what a killed run left is found.
    Temporary = PartialFilePattern(Target);
    Descriptor = mkostemp(&Temporary[0], O_CLOEXEC);
    if (Descriptor < 0) {
        Temporary.clear();
        wxLogSysError(wxT("can't create file '%s'"), ShownPath(Target));
        return false;
    }
    if (!GiveMode(Descriptor, Target, mode, rule)) {
        wxLogSysError(wxT("can't set the permissions of '%s'"), ShownPath(Target));
        Drop();
        return false;
    }
    return true;
}

bool TargetFile::Write(const char* data, size_t size) {
    if (WriteAll(Descriptor, data, size)) return true;
    if (errno != 0) wxLogSysError(wxT("can't write to file '%s'"), ShownPath(Target));
    return false;
}

void TargetFile::SetTimes(time_t when) {
    if (Descriptor < 0 || when == static_cast<time_t>(-1)) return;
    timespec times[2] = {{when, 0}, {when, 0}};
    if (futimens(Descriptor, times) != 0) {
        wxLogSysError(wxT("can't set times of '%s'"), ShownPath(Target));
    }
}

bool TargetFile::KeepExtendedAttributes() {
    const std::vector<char> names = AttributeNames(Target);
    for (size_t at = 0; at < names.size(); at += strlen(&names[at]) + 1) {
        if (!CopyAttribute(Target, &names[at], Descriptor)) {
            wxLogSysError(wxT("can't keep the attribute %s of '%s'"), &names[at],
                          ShownPath(Target));
            return false;
        }
    }
    return true;
}

bool TargetFile::Sync() {
    if (fsync(Descriptor) == 0) return true;
    wxLogSysError(wxT("can't write to file '%s'"), ShownPath(Target));
    return false;
}

bool TargetFile::Commit() {
    if (Descriptor < 0) return false;
    const int closed = close(Descriptor);
    Descriptor = -1;
    // After a failed close the data may not all be there; the old file is worth more.
    if (closed != 0 && errno != EINTR) {
        wxLogSysError(wxT("can't close file '%s'"), ShownPath(Target));
        Drop();
        return false;
    }
    if (rename(Temporary.c_str(), Target.c_str()) != 0) {
        wxLogSysError(wxT("can't rename a new file to '%s'"), ShownPath(Target));
        Drop();
        return false;
    }
    Temporary.clear();
    return true;
}

void TargetFile::Drop() {
    if (Descriptor >= 0) close(Descriptor);
    Descriptor = -1;
    if (!Temporary.empty()) unlink(Temporary.c_str());
    Temporary.clear();
}
