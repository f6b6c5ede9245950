// Keeping, replacing and giving back the kernel tree's configuration headers.
#include "core/kernel_config_headers.h"

#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>

#include <string>

#include "core/installation_layout.h"
#include "os/entry_kind.h"
#include "os/entry_move.h"
#include "os/file_compare.h"
#include "os/file_copy.h"
#include "os/file_system.h"
#include "os/subdirectories.h"

namespace {

bool IsOwnRegularFile(const wxString& path) {
    struct stat entry;
    return lstat(FsPath(path).c_str(), &entry) == 0 && S_ISREG(entry.st_mode);
}

bool SameBytes(const wxString& one, const wxString& other) {
    return SameRegularFiles(FsPath(one), FsPath(other));
}

wxString TreeHeader(const wxString& release, const KernelConfigHeader& header) {
    return KernelHeadersDir(release) + header.IncludeName;
}

wxString KeptDir(const wxString& productDir, const wxString& release) {
    return productDir + KernelHeaderBackupEntry + wxT("/") + release;
}

wxString KeptHeader(const wxString& productDir, const wxString& release,
                    const KernelConfigHeader& header) {
    return KeptDir(productDir, release) + wxT("/") + wxFileName(header.IncludeName).GetFullName();
}

// A header kept already (a run stopped between keeping and replacing) serves only when it is the
// tree's file: another file there would be replaced with nothing to give back.
bool Keep(const wxString& productDir, const wxString& release, const KernelConfigHeader& header,
          SetupLog& log) {
    const wxString kept = KeptHeader(productDir, release, header);
    const wxString tree = TreeHeader(release, header);
    const bool keptWhole = EntryExists(kept)
                               ? SameBytes(kept, tree)
                               : MakeDirectoriesBelow(productDir, KeptDir(productDir, release)) &&
                                     CopyRegularFile(tree, kept) == CopyResult::Copied;
    if (!keptWhole) log.Write(wxString::Format(wxT("Couldn't back up %s"), tree));
    return keptWhole;
}

// Removes an emptied directory; one that still holds something stays.
void RemoveIfEmpty(const wxString& dir) {
    static_cast<void>(rmdir(FsPath(dir).c_str()));
}

bool Unrestored(const wxString& kept, SetupLog& log) {
    log.Write(wxString::Format(wxT("Couldn't restore %s"), kept));
    return false;
}

bool Discard(const wxString& kept, SetupLog& log) {
    return unlink(FsPath(kept).c_str()) == 0 || Unrestored(kept, log);
}

bool GiveBack(const wxString& productDir, const wxString& release, const KernelConfigHeader& header,
              SetupLog& log) {
    const wxString kept = KeptHeader(productDir, release, header);
    if (!EntryExists(kept)) return true;
    const wxString tree = TreeHeader(release, header);
    if (!IsOwnRegularFile(kept)) return Unrestored(kept, log);
    if (SameBytes(tree, kept)) return Discard(kept, log);
    if (!EntryExists(tree) && wxDirExists(wxFileName(tree).GetPath())) {
        return MoveEntry(FsPath(kept), FsPath(tree)) || Unrestored(kept, log);
    }
    // The tree went with its kernel: there is nothing left to give the header back to.
    if (!wxDirExists(KernelHeadersDir(release))) {
        log.Write(wxString::Format(wxT("Removed %s, whose kernel tree is gone"), kept));
        return Discard(kept, log);
    }
    // Only the installation's own copy is replaced: a file somebody put there since stays.
    if (!SameBytes(tree, header.BootPath) || !MoveEntry(FsPath(kept), FsPath(tree))) {
        return Unrestored(kept, log);
    }
    return true;
}

}  // namespace

void ReplaceKernelConfigHeaders(const wxString& productDir, const wxString& release,
                                SetupLog& log) {
    if (!IsKernelRelease(release)) return;
    for (const KernelConfigHeader& header : KernelConfigHeaders) {
        const wxString tree = TreeHeader(release, header);
        if (!IsOwnRegularFile(header.BootPath) || !IsOwnRegularFile(tree) ||
            SameBytes(header.BootPath, tree) || !Keep(productDir, release, header, log)) {
            continue;
        }
        if (CopyRegularFile(header.BootPath, tree) != CopyResult::Copied) {
            log.Write(wxString::Format(wxT("Couldn't copy file %s"), tree));
        }
    }
}

bool RestoreKernelConfigHeaders(const wxString& productDir, SetupLog& log) {
    const wxString root = productDir + KernelHeaderBackupEntry;
    if (!IsRealDirectoryBelow(productDir, root)) return true;
    bool allBack = true;
    for (const std::string& name : SubdirectoryNames(FsPath(root))) {
        const wxString release = ShownPath(name);
        if (!IsKernelRelease(release)) continue;
        for (const KernelConfigHeader& header : KernelConfigHeaders) {
            allBack = GiveBack(productDir, release, header, log) && allBack;
        }
        RemoveIfEmpty(KeptDir(productDir, release));
    }
    RemoveIfEmpty(root);
    return allBack;
}
