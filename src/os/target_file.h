// A file written whole for its target path: the bytes go into a temporary file beside the target,
// which takes the target's name only once it is complete and closed.
#pragma once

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

// Whether the entry at path may be replaced by a written file: there is none, or it is a regular
// file or a symbolic link (which is replaced as a link, never written through). Anything else (a
// directory, a FIFO, a device, a socket) is left alone.
bool IsReplaceableTarget(const wxString& path);

// Until Commit the target keeps whatever it had: a program running from it, or a library mapped
// from it, goes on with the old file. A file that is dropped or fails leaves no temporary file.
class TargetFile {
  public:
    TargetFile() = default;
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;
    ~TargetFile();

    // Makes the temporary file in the target's directory. Refuses a target that is not
    // replaceable (see above). Failures are reported on standard error.
    bool Create(const wxString& path, int mode, TargetMode rule);

    // Writes the whole block; false on a short write or an error.
    bool Write(const char* data, size_t size);

    // Sets access and modification time; a failure is ignored.
    void SetTimes(time_t when);

    // Gives the new file the extended attributes of the file it replaces (access lists and
    // security labels among them).
    bool KeepExtendedAttributes();

    // Forces the data to the disk, for files that must survive a crash whole.
    bool Sync();

    // Closes the file and renames it over the target. False when the system reports an error;
    // the target is then untouched and the temporary file gone.
    bool Commit();

    // Removes the temporary file; the target stays as it was.
    void Drop();

  private:
    std::string Target;
    std::string Temporary;
    int Descriptor = -1;
};
