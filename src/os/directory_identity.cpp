// Identifying a directory by what it is rather than by the name it was reached through.
#include "os/directory_identity.h"

#include <sys/stat.h>

#include "os/entry_kind.h"

std::optional<DirectoryIdentity> IdentifyDirectory(const wxString& path) {
    struct stat st;
    if (stat(FsPath(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return DirectoryIdentity{st.st_dev, st.st_ino};
}
