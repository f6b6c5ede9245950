// The payload copy: every selected entry of "data.zip" into its target directory, announced
// through the progress callback.
#include "payload/copy_files.h"

#include <wx/filename.h>

#include <vector>

#include "core/installation_layout.h"
#include "core/payload_format.h"
#include "core/source_dir.h"
#include "os/file_io.h"
#include "os/file_system.h"
#include "os/target_file.h"
#include "payload/payload_archive.h"

namespace {
enum class CopyOutcome { Written, CreateFailed, WriteFailed, ReadFailed };

class PayloadCopy {
  public:
    PayloadCopy(const RunPlan& plan, SetupLog& log, const CopyProgress& progress,
                PayloadArchive& payload)
        : Plan(plan),
          Log(log),
          Progress(progress),
          Payload(payload),
          DirReady(plan.TargetDirs.size(), false) {}

    bool Run();

  private:
    CopyOutcome CopyEntry(const wxZipEntry& entry, const PayloadEntryName& name,
                          const wxString& targetPath);
    void MakeTargetDir(long directory);

    const RunPlan& Plan;
    SetupLog& Log;
    const CopyProgress& Progress;
    PayloadArchive& Payload;
    std::vector<bool> DirReady;
};

time_t EntryTime(const wxZipEntry& entry) {
    const wxDateTime& when = entry.GetDateTime();
    return when.IsValid() ? when.GetTicks() : static_cast<time_t>(-1);
}

bool PayloadCopy::Run() {
    const int total = Payload.DeclaredEntries();
    bool result = true;
    PayloadEntryName name;
    int index = 0;
    for (std::unique_ptr<wxZipEntry> entry; (entry = Payload.NextEntry()); ++index) {
        if (!SelectEntry(*entry, Plan.Components, Plan.Platform, Plan.TargetDirs, name)) {
            continue;
        }
        if (!Progress(Shown(entry->GetInternalName()), index, total)) {
            // The entry's wording is what earlier versions logged; readers of the log know it.
            Log.Write(wxT("UICopyFiles returned FALSE"));
            return false;
        }
        MakeTargetDir(name.Directory);
        wxString targetPath = EntryTargetPath(Plan.TargetDirs[name.Directory], name.FileName);
        switch (CopyEntry(*entry, name, targetPath)) {
            case CopyOutcome::Written:
                break;
            case CopyOutcome::CreateFailed:
                Log.Write(wxString::Format(wxT("Couldn't create file %s"), Shown(targetPath)));
                result = false;
                break;
            case CopyOutcome::WriteFailed:
                Log.Write(wxString::Format(wxT("Couldn't write file %s"), targetPath));
                result = false;
                break;
            case CopyOutcome::ReadFailed:
                Log.Write(wxString::Format(wxT("Couldn't read file %s"), targetPath));
                return false;
        }
    }
    if (Payload.WalkBrokeOff()) {
        Log.Write(wxString::Format(wxT("Couldn't read payload %s"), Payload.Path()));
        return false;
    }
    return result;
}

// The outcome of creating the directory is not looked at: a directory that is missing shows up
// when its file cannot be created.
void PayloadCopy::MakeTargetDir(long directory) {
    const wxString& dir = Plan.TargetDirs[directory];
    if (dir.empty() || DirReady[directory]) return;
    DirReady[directory] = MakeDirectoriesBelow(Plan.ProductDir, dir);
}

// A directory entry, a name that would stand for the target directory itself or its parent, and a
// name whose bytes the locale cannot decode are never created as files. The file takes its name
// only when it is whole, so a failed or damaged entry leaves the target as it was, and a running
// program or a mapped library goes on with its old file.
CopyOutcome PayloadCopy::CopyEntry(const wxZipEntry& entry, const PayloadEntryName& name,
                                   const wxString& targetPath) {
    TargetFile file;
    if (entry.IsDir() || !IsPlainFileName(name.FileName) ||
        IsUndecodable(entry.GetInternalName())) {
        return CopyOutcome::CreateFailed;
    }
    if (!file.Create(targetPath, UnixMode(entry) & PermissionBits, TargetMode::KeepExisting)) {
        return CopyOutcome::CreateFailed;
    }
    // A checksum or length that does not match the directory is a failed read of the file,
    // whatever was written of it.
    EntryDataOutcome data = Payload.ReadData(
        entry, [&](const char* bytes, size_t size) { return file.Write(bytes, size); });
    if (data == EntryDataOutcome::Damaged) return CopyOutcome::ReadFailed;
    if (data != EntryDataOutcome::Whole) return CopyOutcome::WriteFailed;
    return file.SetTimes(EntryTime(entry)) && file.Commit() ? CopyOutcome::Written
                                                            : CopyOutcome::WriteFailed;
}
}  // namespace

// A payload that cannot be read as a whole archive is a failed copy: going on would replace the
// system's CAPI files with links to files that never arrived.
bool CopyFiles(const RunPlan& plan, SetupLog& log, const CopyProgress& progress) {
    PayloadArchive payload(SourcePath(PayloadFileName));
    if (!payload.IsOpen()) {
        log.Write(wxString::Format(wxT("Couldn't read payload %s"), payload.Path()));
        return false;
    }
    return PayloadCopy(plan, log, progress, payload).Run();
}
