// Which selected payload entries the copy writes as files.
#include "payload/writable_entry.h"

#include <climits>
#include <cstring>
#include <optional>

#include "core/installation_layout.h"
#include "os/directory_identity.h"
#include "payload/payload_archive.h"

namespace {

// The next run trusts the record to name only files a run of this program made; a payload file in
// its place would name any file for it to remove. The working directory may be the product
// directory, so the directory is told by what it is, not by its name.
bool IsPartialNamesRecord(const PayloadEntryName& name, const RunPlan& plan) {
    if (name.FileName != wxString(PartialNamesEntry).AfterLast('/')) return false;
    const wxString& dir = plan.TargetDirs[name.Directory];
    const std::optional<DirectoryIdentity> product = IdentifyDirectory(plan.ProductDir);
    // Before a first installation the product directory is not there yet, for the check before
    // any change; the copy makes it, under the name of its own directory number.
    if (!product) return dir == plan.ProductDir;
    return IdentifyDirectory(dir.empty() ? wxString(wxT(".")) : dir) == product;
}

// The name's bytes are those of the archive, which names are decoded from as UTF-8.
bool FitsAFileName(const wxString& fileName) {
    return strlen(fileName.utf8_str()) <= NAME_MAX;
}

}  // namespace

bool IsWritableEntry(const wxZipEntry& entry, const PayloadEntryName& name, const RunPlan& plan) {
    return !entry.IsDir() && IsStoredAsFile(entry) && IsPlainFileName(name.FileName) &&
           !IsUndecodable(entry.GetInternalName()) && FitsAFileName(name.FileName) &&
           !IsPartialNamesRecord(name, plan);
}
