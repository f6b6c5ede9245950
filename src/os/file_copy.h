// Copying one regular file whole: the source opened without waiting and without following a link
// at its end, the copy written under a temporary name beside the destination and renamed there.
#pragma once

#include <wx/string.h>

enum class CopyResult {
    Copied,
    SourceMissing,
    // A FIFO, device, socket, directory or link at the source: never read, so never waited on.
    SourceNotRegular,
    // The destination keeps what it had; the reason is on standard error.
    Failed,
};

// The copy gets the source's permission bits exactly, whatever the umask; a link at the
// destination is replaced, never written through.
CopyResult CopyRegularFile(const wxString& source, const wxString& destination);
// The same with the permission bits given instead of the source's.
CopyResult CopyRegularFile(const wxString& source, const wxString& destination, int mode);
