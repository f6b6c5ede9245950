// The payload copy: every selected entry of "data.zip" into its target directory, announced
// through the progress callback.
#include "payload/copy_files.h"

#include <wx/filename.h>

#include <memory>
#include <string>
#include <vector>

#include "core/installation_layout.h"
#include "core/payload_format.h"
#include "core/source_dir.h"
#include "os/entry_kind.h"
#include "os/file_io.h"
#include "os/file_system.h"
#include "os/partial_file.h"
#include "os/target_file.h"
#include "os/target_file_queue.h"
#include "payload/payload_archive.h"
#include "payload/writable_entry.h"

namespace {
enum class CopyOutcome { Written, CreateFailed, WriteFailed, ReadFailed };

// An entry the selection wants, with where it goes.
struct SelectedEntry {
    std::unique_ptr<wxZipEntry> Entry;
    PayloadEntryName Name;
    wxString TargetPath;
    int Index;
};

// The copy goes in groups of files that reach the disk together: the names of a group are
// recorded before any of its files exists, its files are written, and they take their names once
// the next group is written, which is when the disk has had time to take their data.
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
    std::vector<SelectedEntry> NextGroup(size_t size);
    static std::vector<std::string> TargetsOf(const std::vector<SelectedEntry>& group);
    bool WriteGroup(const std::vector<SelectedEntry>& group);
    void LogFailures(const TargetFileQueue::Files& failed);
    CopyOutcome CopyEntry(const SelectedEntry& selected);
    void MakeTargetDir(long directory);

    const RunPlan& Plan;
    SetupLog& Log;
    const CopyProgress& Progress;
    PayloadArchive& Payload;
    std::vector<bool> DirReady;
    const mode_t Umask = ProcessUmask();  // nothing changes it while the copy runs
    TargetFileQueue Written;
    int Index = 0;
    bool AllWritten = true;
};

time_t EntryTime(const wxZipEntry& entry) {
    const wxDateTime& when = entry.GetDateTime();
    return when.IsValid() ? when.GetTicks() : static_cast<time_t>(-1);
}

// The names of a group are recorded before any of its files exists: the first group's here, each
// next one's as the group before it ends.
bool PayloadCopy::Run() {
    const size_t groupSize = Written.GroupCapacity();
    std::vector<SelectedEntry> group = NextGroup(groupSize);
    ReservePartialNames(TargetsOf(group));
    while (!group.empty()) {
        if (!WriteGroup(group)) {
            LogFailures(Written.Finish());
            return false;
        }
        std::vector<SelectedEntry> next = NextGroup(groupSize);
        LogFailures(Written.EndGroup(TargetsOf(next)));
        group = std::move(next);
    }
    LogFailures(Written.Finish());
    if (Payload.WalkBrokeOff()) {
        Log.Write(wxString::Format(wxT("Couldn't read payload %s"), Payload.Path()));
        return false;
    }
    return AllWritten;
}

// The next entries the selection wants, as many as a group holds; none at the end of the walk.
std::vector<SelectedEntry> PayloadCopy::NextGroup(size_t size) {
    std::vector<SelectedEntry> group;
    PayloadEntryName name;
    while (group.size() < size) {
        std::unique_ptr<wxZipEntry> entry = Payload.NextEntry();
        if (!entry) break;
        const int index = Index++;
        if (!SelectEntry(*entry, Plan.Components, Plan.Platform, Plan.TargetDirs, name)) continue;
        wxString targetPath = EntryTargetPath(Plan.TargetDirs[name.Directory], name.FileName);
        group.push_back({std::move(entry), name, targetPath, index});
    }
    return group;
}

std::vector<std::string> PayloadCopy::TargetsOf(const std::vector<SelectedEntry>& group) {
    std::vector<std::string> targets;
    for (const SelectedEntry& selected : group) targets.push_back(FsPath(selected.TargetPath));
    return targets;
}

// Writes the group's files; false when the copy stops, which the files written whole before it
// survive: they take their names with the others in Finish, as they would have had the copy gone
// on.
bool PayloadCopy::WriteGroup(const std::vector<SelectedEntry>& group) {
    const int total = Payload.DeclaredEntries();
    for (const SelectedEntry& selected : group) {
        if (!Progress(Shown(selected.Entry->GetInternalName()), selected.Index, total)) {
            // The entry's wording is what earlier versions logged; readers of the log know it.
            Log.Write(wxT("UICopyFiles returned FALSE"));
            return false;
        }
        MakeTargetDir(selected.Name.Directory);
        const CopyOutcome outcome = CopyEntry(selected);
        if (outcome == CopyOutcome::CreateFailed) {
            Log.Write(wxString::Format(wxT("Couldn't create file %s"), Shown(selected.TargetPath)));
        } else if (outcome == CopyOutcome::WriteFailed) {
            Log.Write(wxString::Format(wxT("Couldn't write file %s"), selected.TargetPath));
        } else if (outcome == CopyOutcome::ReadFailed) {
            Log.Write(wxString::Format(wxT("Couldn't read file %s"), selected.TargetPath));
            return false;
        }
        AllWritten = AllWritten && outcome == CopyOutcome::Written;
    }
    return true;
}

void PayloadCopy::LogFailures(const TargetFileQueue::Files& failed) {
    for (const auto& file : failed) {
        Log.Write(wxString::Format(wxT("Couldn't write file %s"), ShownPath(file->TargetPath())));
        AllWritten = false;
    }
}

// The outcome of creating the directory is not looked at: a directory that is missing shows up
// when its file cannot be created.
void PayloadCopy::MakeTargetDir(long directory) {
    const wxString& dir = Plan.TargetDirs[directory];
    if (dir.empty() || DirReady[directory]) return;
    DirReady[directory] = MakeDirectoriesBelow(Plan.ProductDir, dir);
}

// Only an entry the payload check let through is created as a file. The file takes its name
// only when it is whole, so a failed or damaged entry leaves the target as it was, and a running
// program or a mapped library goes on with its old file. A written file waits in the group.
CopyOutcome PayloadCopy::CopyEntry(const SelectedEntry& selected) {
    const wxZipEntry& entry = *selected.Entry;
    if (!IsWritableEntry(entry, selected.Name, Plan)) return CopyOutcome::CreateFailed;
    auto file = std::make_unique<TargetFile>();
    if (!file->Create(FsPath(selected.TargetPath), UnixMode(entry) & PermissionBits,
                      TargetMode::KeepExisting, Umask)) {
        return CopyOutcome::CreateFailed;
    }
    // A checksum or length that does not match the directory is a failed read of the file,
    // whatever was written of it.
    EntryDataOutcome data = Payload.ReadData(
        entry, [&](const char* bytes, size_t size) { return file->Write(bytes, size); });
    if (data == EntryDataOutcome::Damaged) return CopyOutcome::ReadFailed;
    if (data != EntryDataOutcome::Whole || !file->SetTimes(EntryTime(entry))) {
        return CopyOutcome::WriteFailed;
    }
    Written.Add(std::move(file));
    return CopyOutcome::Written;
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
