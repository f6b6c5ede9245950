// The installation's own entries outside the product directory, told apart from entries of the
// same names that somebody else made, and the account of what a removal could not take away.
#pragma once

#include <wx/string.h>

#include <functional>
#include <string>

#include "core/installation_files.h"
#include "core/setup_log.h"

// Whether the entry at a path is what the installation made there.
using MadeByInstallation = std::function<bool(const wxString& path)>;

// What a removal left of what the installation made outside the product directory. Each entry
// is logged as it is met: "Couldn't remove PATH" for one of the installation's that stays (the
// reason is on standard error), "Left PATH, which the installation did not make" for an entry
// at one of its names that somebody else made. Only the first kind counts as left over.
class Leftovers {
  public:
    explicit Leftovers(SetupLog& log) : Log(log) {}

    // Removes the entry at path, if there is one, when made says it is the installation's.
    void RemoveIfMade(const wxString& path, const MadeByInstallation& made);
    // What a removal step says of an entry the installation made: false when it stays.
    void Note(bool removed, const wxString& path);
    // A step whose failure has no entry of its own to name.
    void NoteFailure(const wxString& what);

    bool None() const { return Count == 0; }

  private:
    SetupLog& Log;
    int Count = 0;
};

// A symbolic link to one of the init scripts any version of the installation wrote: the
// registration links to the script's path; update-rc.d and insserv with a relative path that
// ends in the script's name.
bool IsServiceLink(const wxString& path);

// A header copied from the product's build directory: a regular file of its own with the bytes
// of the header of that name there. Only while the build directory is still there.
bool IsInstalledHeader(const std::string& path, const wxString& productDir);
