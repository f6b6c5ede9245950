// The payload archive: opening it and walking its central directory.
#include "payload/payload_archive.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "os/file_io.h"
#include "payload/end_record.h"
#include "payload/little_endian.h"

namespace {
const wchar_t Undecoded = 0xfffd;
const uint32_t CentralSignature = 0x02014b50;
const size_t CentralRecordSize = 46;  // up to the name
// The central directory of a few thousand entries comes in a handful of reads.
const size_t ReadAhead = 64 * 1024;
}  // namespace

size_t EntryNameConv::ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen) const {
    size_t decoded = wxConvFileName->ToWChar(dst, dstLen, src, srcLen);
    if (decoded != wxCONV_FAILED) return decoded;
    // Byte by byte; the terminating NUL counts when the length was left to be found.
    size_t length = srcLen == wxNO_LEN ? strlen(src) + 1 : srcLen;
    if (!dst) return length;
    if (dstLen < length) return wxCONV_FAILED;
    for (size_t i = 0; i < length; ++i) {
        unsigned char byte = static_cast<unsigned char>(src[i]);
        dst[i] = byte < 0x80 ? static_cast<wchar_t>(byte) : Undecoded;
    }
    return length;
}

size_t EntryNameConv::FromWChar(char* dst, size_t dstLen, const wchar_t* src, size_t srcLen) const {
    return wxConvFileName->FromWChar(dst, dstLen, src, srcLen);
}

bool IsUndecodable(const wxString& name) {
    return name.Find(Undecoded) != wxNOT_FOUND;
}

wxString Shown(const wxString& name) {
    wxString shown = name;
    shown.Replace(wxString(Undecoded), wxT("?"));
    return shown;
}

PayloadFile::PayloadFile(const wxString& path) : wxFileInputStream(path) {
    if (!IsOk()) return;
    Length = wxFileInputStream::GetLength();
    Seekable = wxFileInputStream::IsSeekable();
    Position = wxFileInputStream::OnSysTell();
    if (Seekable && Length >= 0 && Position != wxInvalidOffset) Window.resize(ReadAhead);
}

// A file that cannot be read at a position goes on being read as a stream. Like a read of a
// regular file, a read from the window comes short only at the end of the file or on an error.
size_t PayloadFile::OnSysRead(void* buffer, size_t size) {
    if (Window.empty()) {
        size_t count = wxFileInputStream::OnSysRead(buffer, size);
        if (Position != wxInvalidOffset) Position += static_cast<wxFileOffset>(count);
        return count;
    }
    char* to = static_cast<char*>(buffer);
    size_t count = 0;
    while (count < size) {
        const bool inWindow = Position >= WindowStart &&
                              Position < WindowStart + static_cast<wxFileOffset>(WindowFill);
        if (!inWindow && !FillWindow()) break;
        const size_t at = static_cast<size_t>(Position - WindowStart);
        const size_t part = std::min(size - count, WindowFill - at);
        memcpy(to + count, Window.data() + at, part);
        Position += static_cast<wxFileOffset>(part);
        count += part;
    }
    if (count > 0) m_lasterror = wxSTREAM_NO_ERROR;
    return count;
}

// The window starts at the position; nothing left to read there is the end of the file, as a
// plain read would find it.
bool PayloadFile::FillWindow() {
    WindowStart = Position;
    WindowFill = 0;
    for (;;) {
        const ssize_t got = pread(m_file->fd(), Window.data(), Window.size(), Position);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            m_lasterror = wxSTREAM_READ_ERROR;
            return false;
        }
        if (got == 0) {
            m_lasterror = wxSTREAM_EOF;
            return false;
        }
        WindowFill = static_cast<size_t>(got);
        return true;
    }
}

bool PayloadFile::ReadAt(wxFileOffset offset, unsigned char* bytes, size_t size) {
    if (Window.empty() || offset < 0) return false;
    if (offset >= WindowStart && offset - WindowStart + static_cast<wxFileOffset>(size) <=
                                     static_cast<wxFileOffset>(WindowFill)) {
        memcpy(bytes, Window.data() + (offset - WindowStart), size);
        return true;
    }
    return ReadWholeAt(m_file->fd(), bytes, size, offset);
}

// With the window, a seek only moves the position; the file's own offset is never used. A
// position before the start is refused, as the system refuses it.
wxFileOffset PayloadFile::OnSysSeek(wxFileOffset offset, wxSeekMode mode) {
    if (Window.empty()) {
        wxFileOffset reached = wxFileInputStream::OnSysSeek(offset, mode);
        Position = reached != wxInvalidOffset ? reached : wxFileInputStream::OnSysTell();
        return reached;
    }
    wxFileOffset base = mode == wxFromStart ? 0 : mode == wxFromCurrent ? Position : Length;
    if (offset < 0 ? offset < -base : offset > std::numeric_limits<wxFileOffset>::max() - base) {
        return wxInvalidOffset;
    }
    Position = base + offset;
    return Position;
}

// The end record is looked at first: a file that is not an archive at all (a FIFO among them)
// is never handed to the reader.
PayloadArchive::PayloadArchive(const wxString& path) : ArchivePath(path) {
    const std::optional<EndRecord> end = ReadEndRecord(path);
    if (!end) return;
    Declared = end->Entries;
    NextRecord = end->DirectoryStart;
    File = std::make_unique<PayloadFile>(path);
    if (!File->IsOk()) return;
    Zip = std::make_unique<wxZipInputStream>(*File, NameConv);
    Data = std::make_unique<EntryData>(path);
}

std::unique_ptr<wxZipEntry> PayloadArchive::NextEntry() {
    if (!Zip || Seen > Declared) return nullptr;
    std::unique_ptr<wxZipEntry> entry(Zip->GetNextEntry());
    if (entry) {
        ++Seen;
        RestoreTypeBits(*entry);
    }
    return entry;
}

// The reader makes the type bits of an entry made on Unix up from its name: a link, or anything
// else whose name does not end in "/", comes out as a regular file. The entry's own record, the
// next one in the directory, keeps them; a record that is not the entry's (its checksum differs)
// ends the reading of records, and the entries from there on keep what the reader made.
void PayloadArchive::RestoreTypeBits(wxZipEntry& entry) {
    if (!NextRecord) return;
    unsigned char record[CentralRecordSize];
    if (*NextRecord > static_cast<uint64_t>(std::numeric_limits<wxFileOffset>::max()) ||
        !File->ReadAt(static_cast<wxFileOffset>(*NextRecord), record, sizeof record) ||
        Get32(record) != CentralSignature || Get32(record + 16) != entry.GetCrc()) {
        NextRecord.reset();
        return;
    }
    const wxUint32 typeBits = static_cast<wxUint32>(S_IFMT) << 16;
    entry.SetExternalAttributes((entry.GetExternalAttributes() & ~typeBits) |
                                (Get32(record + 38) & typeBits));
    *NextRecord += sizeof record + Get16(record + 28) + Get16(record + 30) + Get16(record + 32);
}

bool PayloadArchive::WalkBrokeOff() const {
    if (!Zip) return false;
    wxStreamError error = Zip->GetLastError();
    bool readError = error != wxSTREAM_NO_ERROR && error != wxSTREAM_EOF;
    return readError || Seen != Declared;
}

bool SelectEntry(const wxZipEntry& entry, int components, int platform,
                 const wxArrayString& targetDirs, PayloadEntryName& name) {
    return ParseEntryName(entry.GetInternalName(), name) &&
           IsSelected(name, components, platform, targetDirs.size());
}
