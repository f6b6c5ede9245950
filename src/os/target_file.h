// The one whole-file writer: the bytes go into a temporary file beside the target, which takes
// the target's name only once it is complete, on the disk and closed.
#pragma once

#include <sys/types.h>
#include <wx/string.h>

#include <ctime>
#include <string>

// What the new file's permission bits, owner and group are.
enum class TargetMode {
    // An existing regular file's own bits, owner and group; else the given bits less the umask.
    KeepExisting,
    // The given bits exactly, whatever stood there and whatever the umask.
    Exact,
};

// Whether a failure is also shown on standard error, or only kept for the caller to word.
enum class FailureReport {
    StandardError,
    Quiet,
};

// The system calls the writer makes once its temporary file exists, so that tests can make each
// of them fail as a full disk, a read-only file system or a broken file server would.
struct WriteCalls {
    int (*CreateTemporary)(const std::string& target, std::string& name);
    ssize_t (*Write)(int fd, const void* data, size_t size);
    int (*Sync)(int fd);
    // Once the file system has written everything (syncfs): waits for the file's writing and
    // fails when it failed, without another costly flush of the disk's cache.
    int (*CheckWritten)(int fd);
    int (*Close)(int fd);
    int (*Rename)(const char* from, const char* to);
};

// The calls the kernel offers.
const WriteCalls& SystemWriteCalls();

// The process's umask, which the system tells only by setting another.
mode_t ProcessUmask();

// Whether the entry at path may be replaced by a written file: there is none, or it is a regular
// file or a symbolic link (which is replaced as a link, never written through). Anything else (a
// directory, a FIFO, a device, a socket) is left alone.
bool IsReplaceableTarget(const std::string& path);
bool IsReplaceableTarget(const wxString& path);

// Until Commit the target keeps whatever it had: a program running from it, or a library mapped
// from it, goes on with the old file. A file that is dropped or fails leaves no temporary file.
// Every step returns false on failure; the reason is then kept (Failure, ErrorNumber), the
// temporary file is gone and later steps do nothing.
class TargetFile {
  public:
    explicit TargetFile(FailureReport report = FailureReport::StandardError,
                        const WriteCalls& calls = SystemWriteCalls());
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;
    ~TargetFile();

    // Makes the temporary file in the target's directory, close-on-exec, with its mode. Refuses a
    // target that is not replaceable (see above). The path is the kernel's bytes.
    bool Create(const std::string& path, int mode, TargetMode rule);
    bool Create(const wxString& path, int mode, TargetMode rule);
    // The same with the umask a writer of many files read once (ProcessUmask), instead of asking
    // the system for it with two calls per file.
    bool Create(const std::string& path, int mode, TargetMode rule, mode_t umaskBits);

    // Gives the file an owner and group; the mode is set again, as a change of owner clears
    // set-id bits.
    bool GiveOwner(uid_t owner, gid_t group);

    // Writes the whole block, going on after a signal; a write that takes no byte is a full disk.
    bool Write(const char* data, size_t size);

    // Moves the write position, for writers that go back to fill in a header; the new position,
    // or -1.
    off_t Seek(off_t offset, int whence);

    // Sets access and modification time; a time of -1 leaves both as they are.
    bool SetTimes(const struct timespec times[2]);
    bool SetTimes(time_t when);

    // Gives the new file the extended attributes of the file it replaces (access lists and
    // security labels among them).
    bool KeepExtendedAttributes();
    // Gives the new file the extended attributes of the open file source, whose copy it is, and
    // no others (one inherited where it was made goes). Set after the data: a write takes a
    // file's capabilities away.
    bool TakeExtendedAttributes(int source);

    // Forces the data to the disk, closes the file and renames it over the target. Only a file
    // whose every write, sync and close succeeded takes the target's name.
    bool Commit();

    // Commit in two halves, for a group of files that reach the disk together (TargetFileQueue):
    // the data forced to the disk and the file closed; then the rename, whose directory the
    // caller syncs.
    bool SyncAndClose();
    bool TakeName();
    // SyncAndClose for a file whose whole file system has been written to the disk since its
    // last write: only whether its writing failed is asked.
    bool CloseFlushed();

    // Removes the temporary file; the target stays as it was.
    void Drop();

    // For steps taken on another thread: a failure is kept, not shown, until ReleaseReport shows
    // it on the writer's own thread, where the log belongs.
    void HoldReport() { ReportHeld = true; }
    void ReleaseReport();

    // "cannot write PATH: reason" after a failure, else empty.
    const wxString& Failure() const { return Reason; }
    int ErrorNumber() const { return Errno; }

    // The temporary file's descriptor while it is open, else -1.
    int OpenDescriptor() const { return Descriptor; }
    const std::string& TargetPath() const { return Target; }

  private:
    bool Close(int (*sync)(int fd));
    bool Fail(const char* what, int error);
    bool Fail(int error, const wxString& reason);
    bool SetMode();

    FailureReport Report;
    bool ReportHeld = false;
    bool ReportWaiting = false;  // a failure kept while held, not shown yet
    const WriteCalls& Calls;
    std::string Target;
    std::string Temporary;
    int Descriptor = -1;
    mode_t Mode = 0;
    wxString Reason;
    int Errno = 0;
};

// The whole of bytes at path with exactly the given mode, or false, error saying why, and path as
// it was.
bool WriteWholeFile(const wxString& path, const std::string& bytes, mode_t mode, wxString& error);
