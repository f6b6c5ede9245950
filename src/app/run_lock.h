// One run at a time: every run that changes the system holds this lock from before its first
// change until it ends, so that two runs never take the system apart and back at once.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <functional>

class RunLock {
  public:
    RunLock() = default;
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    enum class Outcome { Held, Aborted, Refused };

    // Takes the lock on the file at path, created when missing. While another run holds it, or
    // anyone holds the lock on its directory that guards the look at the file, waiting is
    // announced once through waiting() and the lock is tried again until it is free or a signal
    // asks for the abort.
    //
    // The lock serves only as a regular file of this user's with one link, in a directory of
    // this user's that no one else may write: anything else could be held or swapped by someone
    // else. What is safe to mend is mended and named in Mended(): a missing directory is made
    // (0755), a link, FIFO, socket, device or foreign file at the path is replaced (only its
    // name goes: a link's target and another link's file stay). Refused, with the reason in
    // Refusal(), when the directory is not safe or cannot be made, a directory stands at the
    // path, or the file cannot be made.
    Outcome Acquire(const wxString& path, const std::function<void()>& waiting);

    // Why the lock was refused: the system's error text, or what is wrong with the directory.
    const wxString& Refusal() const { return Reason; }
    // What was mended on the way, as English log texts.
    const wxArrayString& Mended() const { return Repairs; }

  private:
    int Descriptor = -1;
    bool Announced = false;
    wxString Reason;
    wxArrayString Repairs;

    enum class Step { Done, Aborted, Failed };
    Step OpenLockFile(const wxString& path, const std::function<void()>& waiting, int& fd);
    int OpenLockDirectory(const wxString& dir);
    int OpenOwnFile(int dirFd, const wxString& dir, const wxString& name);
    Step WaitForLock(int fd, const std::function<void()>& waiting, bool& announced);
    void Refuse(int error);
};

// Where the installer's lock lives: the first of the runtime directories that is a real
// directory, else the first, which the lock then makes. Only the administrator can write there,
// so no other user can hold the lock or put a link in its place.
wxString RunLockPath();
