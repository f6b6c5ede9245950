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

// What the installation wrote into the tree, kept beside the tree's own header: the proof that
// the tree still holds the installation's copy, whatever /boot holds by then.
wxString InstalledRecord(const wxString& kept) {
    return kept + KernelHeaderInstalledSuffix;
}

// Below the distribution's build link the headers' directories are the tree's own: a link there
// could lead a copy or a kept header anywhere.
bool TreeDirsAreReal(const wxString& release, const KernelConfigHeader& header) {
    return IsRealDirectory(KernelHeadersDir(release)) &&
           IsRealDirectory(wxFileName(TreeHeader(release, header)).GetPath());
}

// A header kept already (a run stopped between keeping and replacing) serves only when it is the
// tree's file: another file there would be replaced with nothing to give back. It is looked for
// only in the product's own directories: through a link there, the "kept" header may be the
// tree's very file, and the record would go wherever the link leads. The kept header is what
// goes back, so it keeps the tree's owner, mode and times (make judges a header by its time).
bool Keep(const wxString& productDir, const wxString& release, const KernelConfigHeader& header,
          SetupLog& log) {
    const wxString kept = KeptHeader(productDir, release, header);
    const wxString tree = TreeHeader(release, header);
    const bool keptWhole =
        MakeDirectoriesBelow(productDir, KeptDir(productDir, release)) &&
        (EntryExists(kept) ? SameBytes(kept, tree) : CopyFileWhole(FsPath(tree), FsPath(kept)));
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

// The record only proves; one that outlives its header (a run stopped between the two) is
// dropped by the next run, and until then keeps nothing from the system.
void DropRecord(const wxString& kept) {
    static_cast<void>(unlink(FsPath(InstalledRecord(kept)).c_str()));
}

bool Discard(const wxString& kept, SetupLog& log) {
    if (unlink(FsPath(kept).c_str()) != 0) return Unrestored(kept, log);
    DropRecord(kept);
    return true;
}

bool MoveBack(const wxString& kept, const wxString& tree, SetupLog& log) {
    if (!MoveEntry(FsPath(kept), FsPath(tree))) return Unrestored(kept, log);
    DropRecord(kept);
    return true;
}

// The tree holds the installation's copy when it has the bytes recorded at the replacement; an
// installation made before the record was kept is proved against the /boot file.
bool TreeHoldsInstalledCopy(const wxString& tree, const wxString& kept,
                            const KernelConfigHeader& header) {
    const wxString record = InstalledRecord(kept);
    return SameBytes(tree, EntryExists(record) ? record : wxString(header.BootPath));
}

bool GiveBack(const wxString& productDir, const wxString& release, const KernelConfigHeader& header,
              SetupLog& log) {
    const wxString kept = KeptHeader(productDir, release, header);
    if (!EntryExists(kept)) {
        DropRecord(kept);
        return true;
    }
    const wxString tree = TreeHeader(release, header);
    if (!IsOwnRegularFile(kept)) return Unrestored(kept, log);
    if (SameBytes(tree, kept)) return Discard(kept, log);
    // The tree went with its kernel: there is nothing left to give the header back to.
    if (!wxDirExists(KernelHeadersDir(release))) {
        log.Write(wxString::Format(wxT("Removed %s, whose kernel tree is gone"), kept));
        return Discard(kept, log);
    }
    if (!TreeDirsAreReal(release, header)) return Unrestored(kept, log);
    if (!EntryExists(tree)) return MoveBack(kept, tree, log);
    // Only the installation's own copy is replaced: a file somebody put there since stays.
    if (!TreeHoldsInstalledCopy(tree, kept, header)) return Unrestored(kept, log);
    return MoveBack(kept, tree, log);
}

// The /boot file goes into the tree by way of the record, so that the tree gets exactly the bytes
// the record proves.
void Replace(const wxString& productDir, const wxString& release, const KernelConfigHeader& header,
             SetupLog& log) {
    const wxString tree = TreeHeader(release, header);
    const wxString record = InstalledRecord(KeptHeader(productDir, release, header));
    if (CopyRegularFile(header.BootPath, record) != CopyResult::Copied) {
        log.Write(wxString::Format(wxT("Couldn't copy file %s"), record));
        return;
    }
    if (CopyRegularFile(record, tree) != CopyResult::Copied) {
        log.Write(wxString::Format(wxT("Couldn't copy file %s"), tree));
    }
}

}  // namespace

void ReplaceKernelConfigHeaders(const wxString& productDir, const wxString& release,
                                SetupLog& log) {
    if (!IsKernelRelease(release)) return;
    for (const KernelConfigHeader& header : KernelConfigHeaders) {
        const wxString tree = TreeHeader(release, header);
        if (!IsOwnRegularFile(header.BootPath) || !TreeDirsAreReal(release, header) ||
            !IsOwnRegularFile(tree) || SameBytes(header.BootPath, tree) ||
            !Keep(productDir, release, header, log)) {
            continue;
        }
        Replace(productDir, release, header, log);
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
