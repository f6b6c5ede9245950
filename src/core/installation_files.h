// The installation's own files at the names the system shares with others (init scripts, the
// systemd unit, kernel hooks, the udev rules), told from look-alikes by a line every version of
// them holds, never by the name alone.
#pragma once

#include <wx/string.h>

// A kernel hook of the product in productDir: a regular file of its own, not a link, holding the
// line every hook of the installation has.
bool IsKernelHookOf(const wxString& path, const wxString& productDir);

// An init script of the product in productDir, this installation's or an earlier one's: a
// regular file of its own that starts or stops the driver through the product's own files as
// the installation's scripts do, or a link into the product directory.
bool IsServiceScriptOf(const wxString& path, const wxString& productDir);

// Somebody else's script at an init script's name: a file or link that is not the product's.
// insserv and update-rc.d would register it, or take it back, by the service's name. A
// directory there is nobody's script.
bool IsSomebodyElsesScript(const wxString& path, const wxString& productDir);

// The systemd unit of the product in productDir: a regular file of its own, not a link, that
// starts the service through the product's control script.
bool IsSystemdUnitOf(const wxString& path, const wxString& productDir);

// The device rules file of the installation: a regular file of its own, not a link, holding the
// first of its rules.
bool IsInstalledUdevRules(const wxString& path);
