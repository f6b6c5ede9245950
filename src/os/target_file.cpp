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

int CheckWritten(int fd) {
    return sync_file_range(
        fd, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

const WriteCalls KernelCalls = {CreatePartialFile, write, fsync, CheckWritten, close, rename};

// The names of a file's extended attributes, as list (llistxattr or flistxattr bound to the file)
// gives them.
template <typename List>
std::vector<char> AttributeNames(List list) {
    std::vector<char> names;
    for (;;) {
        ssize_t size = list(nullptr, 0);
        if (size <= 0) return {};
        names.resize(static_cast<size_t>(size));
        size = list(names.data(), names.size());
        if (size >= 0) {
            names.resize(static_cast<size_t>(size));
            return names;
        }
        if (errno != ERANGE) return {};
    }
}

// One attribute, read with get (lgetxattr or fgetxattr bound to the file), set on fd. An
// attribute gone since it was listed needs no copy.
template <typename Get>
bool CopyAttribute(Get get, const char* name, int fd) {
    ssize_t size = get(name, nullptr, 0);
    if (size < 0) return errno == ENODATA;
    std::vector<char> value(static_cast<size_t>(size));
    size = get(name, value.data(), value.size());
    if (size < 0) return false;
    return fsetxattr(fd, name, value.data(), static_cast<size_t>(size), 0) == 0;
}

// Each attribute of names, read with get, set on fd; false at the first that fails (errno).
template <typename Get>
bool CopyAttributes(const std::vector<char>& names, Get get, int fd) {
    for (size_t at = 0; at < names.size(); at += strlen(&names[at]) + 1) {
        if (!CopyAttribute(get, &names[at], fd)) return false;
    }
    return true;
}

// Whether a list of attribute names, as the kernel gives it, holds name.
bool HasName(const std::vector<char>& names, const char* name) {
    for (size_t at = 0; at < names.size(); at += strlen(&names[at]) + 1) {
        if (strcmp(&names[at], name) == 0) return true;
    }
    return false;
}

// What fd got where it was made and kept does not have (a directory's default access list) goes,
// so that a copy has its source's attributes and no others; false when one stays (errno).
bool RemoveAttributesBut(const std::vector<char>& kept, int fd) {
    const std::vector<char> own =
        AttributeNames([&](char* list, size_t size) { return flistxattr(fd, list, size); });
    for (size_t at = 0; at < own.size(); at += strlen(&own[at]) + 1) {
        if (!HasName(kept, &own[at]) && fremovexattr(fd, &own[at]) != 0 && errno != ENODATA) {
            return false;
        }
    }
    return true;
}

// Where nothing can be looked at, nothing is in the way; the creation then names the reason.
bool IsReplaceable(bool found, const struct stat& entry) {
    return !found || S_ISREG(entry.st_mode) || S_ISLNK(entry.st_mode);
}

}  // namespace

const WriteCalls& SystemWriteCalls() {
    return KernelCalls;
}

mode_t ProcessUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

bool IsReplaceableTarget(const std::string& path) {
    struct stat entry;
    return IsReplaceable(lstat(path.c_str(), &entry) == 0, entry);
}

bool IsReplaceableTarget(const wxString& path) {
    return IsReplaceableTarget(FsPath(path));
}

TargetFile::TargetFile(FailureReport report, const WriteCalls& calls)
    : Report(report), Calls(calls) {}

TargetFile::~TargetFile() {
    Drop();
}

bool TargetFile::Fail(const char* what, int error) {
    const int reason = error != 0 ? error : EIO;
    return Fail(reason, wxString::Format(wxT("cannot %s %s: %s"), what, ShownPath(Target),
                                         strerror(reason)));
}

bool TargetFile::Fail(int error, const wxString& reason) {
    Errno = error;
    Reason = reason;
    if (Report == FailureReport::StandardError) {
        if (ReportHeld) {
            ReportWaiting = true;
        } else {
            wxLogError(wxT("%s"), Reason);
        }
    }
    Drop();
    return false;
}

void TargetFile::ReleaseReport() {
    ReportHeld = false;
    if (ReportWaiting) wxLogError(wxT("%s"), Reason);
    ReportWaiting = false;
}

bool TargetFile::Create(const wxString& path, int mode, TargetMode rule) {
    return Create(FsPath(path), mode, rule);
}

// The exact bits need no umask.
bool TargetFile::Create(const std::string& path, int mode, TargetMode rule) {
    return Create(path, mode, rule, rule == TargetMode::Exact ? 0 : ProcessUmask());
}

bool TargetFile::Create(const std::string& path, int mode, TargetMode rule, mode_t umaskBits) {
    Drop();
    Target = path;
    Reason.clear();
    Errno = 0;
    // One look at what stands there now serves both the refusal and the bits kept from it.
    struct stat old;
    const bool found = lstat(Target.c_str(), &old) == 0;
    if (!IsReplaceable(found, old)) {
        return Fail(EEXIST, wxString::Format(wxT("%s is neither a regular file nor a symbolic "
                                                 "link; it is left as it is"),
                                             ShownPath(Target)));
    }
    Descriptor = Calls.CreateTemporary(Target, Temporary);
    if (Descriptor < 0) return Fail("create", errno);
    Mode = rule == TargetMode::Exact ? (mode & 07777) : (mode & ~umaskBits & 07777);
    if (rule == TargetMode::KeepExisting && found && S_ISREG(old.st_mode)) {
        Mode = old.st_mode & 07777;
        // Only the administrator may give a file away; anyone else writes only their own files.
        if (fchown(Descriptor, old.st_uid, old.st_gid) != 0 && geteuid() == 0) {
            return Fail("set the owner of", errno);
        }
    }
    return SetMode();
}

bool TargetFile::SetMode() {
    if (Descriptor < 0) return false;
    return fchmod(Descriptor, Mode) == 0 || Fail("set the permissions of", errno);
}

bool TargetFile::GiveOwner(uid_t owner, gid_t group) {
    if (Descriptor < 0) return false;
    if (fchown(Descriptor, owner, group) != 0) return Fail("set the owner of", errno);
    return SetMode();
}

bool TargetFile::Write(const char* data, size_t size) {
    if (Descriptor < 0) return false;
    while (size > 0) {
        const ssize_t written = Calls.Write(Descriptor, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return Fail("write", errno);
        if (written == 0) return Fail("write", ENOSPC);
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

off_t TargetFile::Seek(off_t offset, int whence) {
    if (Descriptor < 0) return -1;
    const off_t position = lseek(Descriptor, offset, whence);
    if (position < 0) Fail("seek in", errno);
    return position;
}

bool TargetFile::SetTimes(const struct timespec times[2]) {
    if (Descriptor < 0) return false;
    return futimens(Descriptor, times) == 0 || Fail("set the times of", errno);
}

// An entry without a time of its own keeps the time of writing.
bool TargetFile::SetTimes(time_t when) {
    if (when == static_cast<time_t>(-1)) return Descriptor >= 0;
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    return SetTimes(times);
}

bool TargetFile::KeepExtendedAttributes() {
    if (Descriptor < 0) return false;
    const char* target = Target.c_str();
    const std::vector<char> names =
        AttributeNames([&](char* list, size_t size) { return llistxattr(target, list, size); });
    auto get = [&](const char* name, void* value, size_t size) {
        return lgetxattr(target, name, value, size);
    };
    if (!CopyAttributes(names, get, Descriptor)) {
        return Fail("keep the extended attributes of", errno);
    }
    return true;
}

bool TargetFile::TakeExtendedAttributes(int source) {
    if (Descriptor < 0) return false;
    const std::vector<char> names =
        AttributeNames([&](char* list, size_t size) { return flistxattr(source, list, size); });
    auto get = [&](const char* name, void* value, size_t size) {
        return fgetxattr(source, name, value, size);
    };
    if (!RemoveAttributesBut(names, Descriptor) || !CopyAttributes(names, get, Descriptor)) {
        return Fail("copy the extended attributes to", errno);
    }
    return true;
}

// The rename is only durable once the directory entry itself has reached the disk.
bool TargetFile::Commit() {
    if (!SyncAndClose() || !TakeName()) return false;
    SyncDirectory(DirectoryOf(Target));
    return true;
}

// A close that is interrupted has still released the descriptor, and the data is on the disk
// by then: only another error makes the file suspect.
bool TargetFile::SyncAndClose() {
    return Close(Calls.Sync);
}

bool TargetFile::CloseFlushed() {
    return Close(Calls.CheckWritten);
}

bool TargetFile::Close(int (*sync)(int fd)) {
    if (Descriptor < 0) return false;
    if (sync(Descriptor) != 0) return Fail("write", errno);
    const int fd = Descriptor;
    Descriptor = -1;
    if (Calls.Close(fd) != 0 && errno != EINTR) return Fail("close", errno);
    return true;
}

bool TargetFile::TakeName() {
    if (Descriptor >= 0 || Temporary.empty()) return false;
    if (Calls.Rename(Temporary.c_str(), Target.c_str()) != 0)
        return Fail("rename a new file to", errno);
    ForgetPartialName(Temporary);
    Temporary.clear();
    return true;
}

void TargetFile::Drop() {
    if (Descriptor >= 0) close(Descriptor);
    Descriptor = -1;
    if (Temporary.empty()) return;
    if (unlink(Temporary.c_str()) == 0 || errno == ENOENT) ForgetPartialName(Temporary);
    Temporary.clear();
}

bool WriteWholeFile(const wxString& path, const std::string& bytes, mode_t mode, wxString& error) {
    TargetFile file(FailureReport::Quiet);
    if (file.Create(path, mode, TargetMode::Exact) && file.Write(bytes.data(), bytes.size()) &&
        file.Commit()) {
        return true;
    }
    error = file.Failure();
    return false;
}
