// Reading, inflating and checking one entry's data with large positioned reads.
#include "payload/entry_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "os/file_io.h"
#include "payload/little_endian.h"

namespace {
// Large reads and writes keep the number of system calls low; the memory stays fixed whatever
// the payload holds.
const size_t InBlockSize = 1024 * 1024;
const size_t OutBlockSize = 1024 * 1024;

const uint32_t LocalHeaderSignature = 0x04034b50;
const size_t LocalHeaderSize = 30;
// General purpose flags: bit 0 an encrypted entry, bit 6 strong encryption.
const int EncryptedFlags = 0x41;
// Deflate makes at most 258 bytes of one length code and one distance code of a bit each: no
// stream gives more than this many bytes out per byte in.
const wxFileOffset MaxDeflateRatio = 1032;
// Room for a local header's name and extra field: a small entry's header and data then come in
// one read.
const wxFileOffset HeaderSlack = 1024;
// A call of the inflater that neither takes input nor gives output, this many times in a row,
// is a stream that no longer moves.
const int StalledCalls = 2;

wxFileOffset RegularFileLength(int descriptor) {
    struct stat info;
    if (descriptor < 0 || fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return static_cast<wxFileOffset>(info.st_size);
}
}  // namespace

EntryData::EntryData(const wxString& archivePath)
    : Descriptor(open(archivePath.fn_str(), O_RDONLY | O_CLOEXEC)),
      Length(RegularFileLength(Descriptor)),
      In(new unsigned char[InBlockSize]),
      Out(new unsigned char[OutBlockSize]) {}

EntryData::~EntryData() {
    if (Descriptor >= 0) close(Descriptor);
}

bool EntryData::NumbersFit(const wxZipEntry& entry) const {
    const wxFileOffset header = entry.GetOffset();
    const wxFileOffset compressed = entry.GetCompressedSize();
    const wxFileOffset size = entry.GetSize();
    if (Length < 0 || header < 0 || compressed < 0 || size < 0) return false;
    const wxFileOffset headerSize = static_cast<wxFileOffset>(LocalHeaderSize);
    if (header > Length - headerSize || compressed > Length - header - headerSize) return false;
    switch (entry.GetMethod()) {
        case wxZIP_METHOD_STORE:
            return size == compressed;
        case wxZIP_METHOD_DEFLATE:
            return size / MaxDeflateRatio + (size % MaxDeflateRatio != 0) <= compressed;
        default:
            return true;  // never read: Read finds it Damaged by its method
    }
}

bool EntryData::MayRead(const wxZipEntry& entry) const {
    const int method = entry.GetMethod();
    return (method == wxZIP_METHOD_STORE || method == wxZIP_METHOD_DEFLATE) &&
           !(entry.GetFlags() & EncryptedFlags) && NumbersFit(entry);
}

EntryDataOutcome EntryData::Read(const wxZipEntry& entry, const Sink& sink) {
    wxFileOffset start;
    if (Descriptor < 0 || !MayRead(entry) || !DataStart(entry, start) ||
        entry.GetCompressedSize() > Length - start) {
        return EntryDataOutcome::Damaged;
    }
    switch (entry.GetMethod()) {
        case wxZIP_METHOD_STORE:
            return CopyStored(entry, start, sink);
        case wxZIP_METHOD_DEFLATE:
            return CopyDeflated(entry, start, sink);
        default:
            return EntryDataOutcome::Damaged;
    }
}

// The data follows the local header, whose name and extra field may differ in length from the
// central directory's. A small entry's header is read with what most likely follows it, all of its
// data; a large entry's data comes in whole blocks of its own.
bool EntryData::DataStart(const wxZipEntry& entry, wxFileOffset& start) {
    const wxFileOffset header = entry.GetOffset();
    if (header < 0) return false;
    const wxFileOffset headerSize = static_cast<wxFileOffset>(LocalHeaderSize);
    wxFileOffset wanted =
        std::min(Length - header, headerSize + HeaderSlack + entry.GetCompressedSize());
    if (wanted > static_cast<wxFileOffset>(InBlockSize)) wanted = headerSize;
    const unsigned char* bytes = Input(header, static_cast<size_t>(wanted));
    if (!bytes) bytes = Input(header, LocalHeaderSize);
    if (!bytes || Get32(bytes) != LocalHeaderSignature) return false;
    start =
        header + static_cast<wxFileOffset>(LocalHeaderSize + Get16(bytes + 26) + Get16(bytes + 28));
    return true;
}

EntryDataOutcome EntryData::CopyStored(const wxZipEntry& entry, wxFileOffset start,
                                       const Sink& sink) {
    if (entry.GetCompressedSize() != entry.GetSize()) return EntryDataOutcome::Damaged;
    wxFileOffset left = entry.GetSize();
    uint32_t crc = 0;
    for (wxFileOffset at = start; left > 0;) {
        size_t block = static_cast<size_t>(std::min<wxFileOffset>(left, InBlockSize));
        const unsigned char* bytes = Input(at, block);
        if (!bytes) return EntryDataOutcome::Damaged;
        crc = ZipCrc(crc, bytes, block);
        if (!sink(reinterpret_cast<const char*>(bytes), block)) {
            return EntryDataOutcome::WriteFailed;
        }
        at += static_cast<wxFileOffset>(block);
        left -= static_cast<wxFileOffset>(block);
    }
    return crc == entry.GetCrc() ? EntryDataOutcome::Whole : EntryDataOutcome::Damaged;
}

// The stream must end within the compressed size and give exactly the directory's length; more
// output than that is damage found as soon as it appears, not after it was written.
EntryDataOutcome EntryData::CopyDeflated(const wxZipEntry& entry, wxFileOffset start,
                                         const Sink& sink) {
    const wxFileOffset size = entry.GetSize();
    wxFileOffset inLeft = entry.GetCompressedSize();
    wxFileOffset at = start;
    wxFileOffset produced = 0;
    int stalled = 0;
    Stream.Reset();
    for (;;) {
        bool fed = false;
        if (Stream.Hungry() && inLeft > 0) {
            size_t block = static_cast<size_t>(std::min<wxFileOffset>(inLeft, InBlockSize));
            const unsigned char* bytes = Input(at, block);
            if (!bytes) return EntryDataOutcome::Damaged;
            Stream.Feed(bytes, block);
            at += static_cast<wxFileOffset>(block);
            inLeft -= static_cast<wxFileOffset>(block);
            fed = true;
        }
        size_t got = 0;
        Inflater::Status status = Stream.Inflate(Out.get(), OutBlockSize, got);
        produced += static_cast<wxFileOffset>(got);
        if (status == Inflater::Status::Damaged || produced > size) {
            return EntryDataOutcome::Damaged;
        }
        if (got > 0 && !sink(reinterpret_cast<const char*>(Out.get()), got)) {
            return EntryDataOutcome::WriteFailed;
        }
        if (status == Inflater::Status::Ended) break;
        // Input used up and nothing more to come: the stream was cut short.
        if (got == 0 && Stream.Hungry() && inLeft == 0) return EntryDataOutcome::Damaged;
        stalled = got == 0 && !fed ? stalled + 1 : 0;
        if (stalled >= StalledCalls) return EntryDataOutcome::Damaged;
    }
    bool whole = produced == size && Stream.Crc() == entry.GetCrc();
    return whole ? EntryDataOutcome::Whole : EntryDataOutcome::Damaged;
}

const unsigned char* EntryData::Input(wxFileOffset offset, size_t size) {
    if (offset >= InAt && offset - InAt <= static_cast<wxFileOffset>(InSize) &&
        size <= InSize - static_cast<size_t>(offset - InAt)) {
        return In.get() + (offset - InAt);
    }
    InSize = 0;
    if (!ReadWholeAt(Descriptor, In.get(), size, static_cast<off_t>(offset))) return nullptr;
    InAt = offset;
    InSize = size;
    return In.get();
}
