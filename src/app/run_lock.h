// One run at a time: every run that changes the system holds this lock from before its first
// change until it ends, so that two runs never take the system apart and back at once.
#pragma once

#include <wx/string.h>

#include <functional>

class RunLock {
  public:
    RunLock() = default;
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    enum class Outcome { Held, Aborted, Unavailable };

    // Takes the lock on the file at path, created when missing. While another run holds it,
    // waiting is announced once through waiting() and the lock is tried again until it is free or
    // a signal asks for the abort. Unavailable when the lock file cannot be opened.
    Outcome Acquire(const wxString& path, const std::function<void()>& waiting);

  private:
    int Descriptor = -1;
};

// Where the installer's lock lives: a directory only the administrator can write, so that no
// other user can hold the lock or put a link in its place.
wxString RunLockPath();
