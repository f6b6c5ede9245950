// The payload copy: every selected entry of "data.zip" into its target directory, announced
// through the per-file hook.
#include <wx/filename.h>

#include <vector>

#include "app/installer.h"
#include "app/source_dir.h"
#include "payload/payload_archive.h"
#include "payload/target_file.h"

namespace {
// Large enough that the reader and the writes run in long strides; the memory stays fixed
// whatever the payload holds.
const size_t CopyBlockSize = 256 * 1024;

enum class CopyOutcome { Written, CreateFailed, WriteFailed, ReadFailed };

class PayloadCopy {
  public:
    PayloadCopy(Installer& installer, PayloadArchive& payload)
        : Setup(installer),
          Payload(payload),
          Buffer(CopyBlockSize),
          DirReady(installer.TargetDirs.size(), false) {}

    bool Run();

  private:
    CopyOutcome CopyEntry(const wxZipEntry& entry, const PayloadEntryName& name,
                          const wxString& targetPath);
    bool CopyData(const wxZipEntry& entry, TargetFile& file, bool& readOk);
    void MakeTargetDir(long directory);

    Installer& Setup;
    PayloadArchive& Payload;
    std::vector<char> Buffer;
    std::vector<bool> DirReady;
};

wxString TargetPath(const wxString& dir, const wxString& fileName) {
    return dir.empty() ? fileName : dir + wxT("/") + fileName;
}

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
        if (!SelectEntry(*entry, Setup.Components, Setup.Platform, Setup.TargetDirs, name)) {
            continue;
        }
        if (!Setup.UICopyFiles(Shown(entry->GetInternalName()), index, total)) {
            Setup.Log(wxT("UICopyFiles returned FALSE"));
            return false;
        }
        MakeTargetDir(name.Directory);
        wxString targetPath = TargetPath(Setup.TargetDirs[name.Directory], name.FileName);
        switch (CopyEntry(*entry, name, targetPath)) {
            case CopyOutcome::Written:
                break;
            case CopyOutcome::CreateFailed:
                Setup.Log(wxT("Couldn't create file %s"), Shown(targetPath));
                result = false;
                break;
            case CopyOutcome::WriteFailed:
                Setup.Log(wxT("Couldn't write file %s"), targetPath);
                result = false;
                break;
            case CopyOutcome::ReadFailed:
                Setup.Log(wxT("Couldn't read file %s"), targetPath);
                return false;
        }
    }
    if (Payload.WalkBrokeOff()) {
        Setup.Log(wxT("Couldn't read payload %s"), Payload.Path());
        return false;
    }
    return result;
}

// The outcome of creating the directory is not looked at: a directory that is missing shows up
// when its file cannot be created.
void PayloadCopy::MakeTargetDir(long directory) {
    const wxString& dir = Setup.TargetDirs[directory];
    if (dir.empty() || DirReady[directory]) return;
    DirReady[directory] = wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
}

// A directory entry, a name that would stand for the target directory itself or its parent, and a
// name whose bytes the locale cannot decode are never created as files.
CopyOutcome PayloadCopy::CopyEntry(const wxZipEntry& entry, const PayloadEntryName& name,
                                   const wxString& targetPath) {
    TargetFile file;
    if (entry.IsDir() || !IsPlainFileName(name.FileName) ||
        IsUndecodable(entry.GetInternalName())) {
        return CopyOutcome::CreateFailed;
    }
    if (!file.Create(targetPath, UnixMode(entry))) return CopyOutcome::CreateFailed;
    bool readOk = true;
    bool written = CopyData(entry, file, readOk);
    if (!readOk) return CopyOutcome::ReadFailed;
    file.SetTimes(EntryTime(entry));
    written = file.Close() && written;
    return written ? CopyOutcome::Written : CopyOutcome::WriteFailed;
}

// The reader checks the checksum and the length only after it has handed out the last block,
// and an entry it cannot read never reaches end of file: its error state after the last block,
// and the byte count against the directory's size, tell whether the entry arrived whole.
bool PayloadCopy::CopyData(const wxZipEntry& entry, TargetFile& file, bool& readOk) {
    wxZipInputStream& data = Payload.Data();
    wxFileOffset copied = 0;
    for (;;) {
        data.Read(Buffer.data(), Buffer.size());
        size_t got = data.LastRead();
        if (got > 0 && !file.Write(Buffer.data(), got)) return false;
        copied += static_cast<wxFileOffset>(got);
        if (got == 0 || data.GetLastError() != wxSTREAM_NO_ERROR) break;
    }
    readOk = data.GetLastError() == wxSTREAM_EOF && copied == entry.GetSize();
    return true;
}
}  // namespace

// A payload that cannot be read as a whole archive is a failed copy: going on would replace the
// system's CAPI files with links to files that never arrived.
bool Installer::CopyFiles() {
    PayloadArchive payload(SourcePath(wxT("data.zip")));
    if (!payload.IsOpen()) {
        Log(wxT("Couldn't read payload %s"), payload.Path());
        return false;
    }
    return PayloadCopy(*this, payload).Run();
}
