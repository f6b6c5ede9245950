// What an entry is, looked at without following a link at its end.
#pragma once

#include <wx/string.h>

#include <optional>
#include <string>

// The path as the bytes the kernel has, so that a name the locale cannot encode is still found.
// A trailing slash would make the kernel resolve a link in the last component, so it is dropped.
std::string FsPath(const wxString& path);

// The path for messages: in the locale's encoding where it can be, else byte by byte.
wxString ShownPath(const std::string& path);

// File names are taken as UTF-8 bytes in every locale, so that a path decoded at the start names
// the same file after the run has chosen the locale of its messages (whose character set may be
// another), and a name that is not UTF-8 is never read as another name. Called before any path
// is decoded.
void UseUtf8FileNames();

// A path from outside (the command line, the environment, the kernel) decoded as FsPath encodes:
// the toolkit decodes those in the locale's character set, which in the C locale takes each byte
// of a UTF-8 name for a character of its own, and FsPath then names another file. Empty when the
// decoded path would not come back to the same bytes (a name that is not UTF-8): that path would
// name another entry, which someone else may have made.
std::optional<wxString> PathFromBytes(const char* bytes);

bool EntryExists(const wxString& path);
bool IsLink(const wxString& path);
// A directory in its own right, not a link to one.
bool IsRealDirectory(const wxString& path);
// A regular file, itself or at the end of its links: something that can be read to its end
// without waiting for a writer.
bool LeadsToRegularFile(const wxString& path);

// A symbolic link whose target names dir or an entry below it (compared as written, not
// resolved), without a ".." that leads out of it again.
bool IsLinkInto(const std::string& path, const std::string& dir);
// Such a link whose target is missing.
bool IsDanglingLinkInto(const std::string& path, const std::string& dir);
