// Finding the zip end record from the back of the file and reading its entry count.
#include "payload/end_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "os/file_io.h"
#include "payload/little_endian.h"

namespace {
const uint32_t EndSignature = 0x06054b50;
const uint32_t Zip64LocatorSignature = 0x07064b50;
const uint32_t Zip64EndSignature = 0x06064b50;
const size_t EndSize = 22;
const size_t Zip64LocatorSize = 20;
const size_t Zip64EndSize = 56;
const size_t MaxCommentSize = 0xffff;
// The smallest central directory record: one with an empty name, extra field and comment.
const uint64_t CentralRecordSize = 46;
// The 16-bit count that tells the reader to look for the 64-bit record.
const uint16_t CountInZip64 = 0xffff;
const uint32_t SizeInZip64 = 0xffffffff;

// The position of the end record in tail (the file's last bytes): the last signature whose
// comment length reaches exactly to the end of the file.
std::optional<size_t> FindEndRecord(const std::vector<unsigned char>& tail) {
    if (tail.size() < EndSize) return std::nullopt;
    for (size_t at = tail.size() - EndSize + 1; at-- > 0;) {
        const unsigned char* record = tail.data() + at;
        if (Get32(record) != EndSignature) continue;
        if (at + EndSize + Get16(record + 20) == tail.size()) return at;
    }
    return std::nullopt;
}

struct Zip64End {
    uint64_t Offset;
    uint64_t Entries;
    uint64_t DirectorySize;
};

// The record the locator just before the end record points to.
std::optional<Zip64End> ReadZip64End(int fd, off_t endOffset) {
    if (endOffset < static_cast<off_t>(Zip64LocatorSize)) return std::nullopt;
    unsigned char locator[Zip64LocatorSize];
    if (!ReadWholeAt(fd, locator, sizeof locator,
                     endOffset - static_cast<off_t>(Zip64LocatorSize)) ||
        Get32(locator) != Zip64LocatorSignature) {
        return std::nullopt;
    }
    unsigned char record[Zip64EndSize];
    uint64_t recordOffset = Get64(locator + 8);
    if (recordOffset > static_cast<uint64_t>(endOffset) ||
        !ReadWholeAt(fd, record, sizeof record, static_cast<off_t>(recordOffset)) ||
        Get32(record) != Zip64EndSignature) {
        return std::nullopt;
    }
    return Zip64End{recordOffset, Get64(record + 32), Get64(record + 40)};
}

std::optional<uint64_t> StartBefore(uint64_t offset, uint64_t size) {
    return size <= offset ? std::optional<uint64_t>(offset - size) : std::nullopt;
}

std::optional<EndRecord> EndRecordOfOpenFile(int fd) {
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    size_t tailSize = static_cast<size_t>(
        std::min<off_t>(info.st_size, static_cast<off_t>(EndSize + MaxCommentSize)));
    std::vector<unsigned char> tail(tailSize);
    off_t tailOffset = info.st_size - static_cast<off_t>(tailSize);
    if (!ReadWholeAt(fd, tail.data(), tail.size(), tailOffset)) return std::nullopt;
    std::optional<size_t> at = FindEndRecord(tail);
    if (!at) return std::nullopt;
    const off_t endOffset = tailOffset + static_cast<off_t>(*at);
    const unsigned char* end = tail.data() + *at;
    EndRecord record{Get16(end + 10), StartBefore(endOffset, Get32(end + 12))};
    if (record.Entries == CountInZip64 || Get32(end + 12) == SizeInZip64) {
        if (const std::optional<Zip64End> zip64 = ReadZip64End(fd, endOffset)) {
            if (record.Entries == CountInZip64) record.Entries = zip64->Entries;
            record.DirectoryStart = StartBefore(zip64->Offset, zip64->DirectorySize);
        }
    }
    // More entries than records fit before the end record: a count no walk can meet.
    if (record.Entries > static_cast<uint64_t>(endOffset) / CentralRecordSize) return std::nullopt;
    return record;
}
}  // namespace

std::optional<EndRecord> ReadEndRecord(const wxString& path) {
    int fd = open(path.fn_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<EndRecord> record = EndRecordOfOpenFile(fd);
    close(fd);
    return record;
}

std::optional<uint64_t> DeclaredEntryCount(const wxString& path) {
    const std::optional<EndRecord> record = ReadEndRecord(path);
    return record ? std::optional<uint64_t>(record->Entries) : std::nullopt;
}
