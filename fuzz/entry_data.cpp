// One entry's data path with the inflater: the input is the entry's bytes after its local header
// and a few leading bytes that choose its method and the numbers the directory declares, either
// as given or as an independent inflater finds them. Whatever the bytes, the read ends, never
// hands out more than the declared size, and calls an entry whole only with every byte there.
#include <zlib.h>

#include <memory>
#include <string>

#include "fuzz_input.h"
#include "payload/payload_archive.h"
#include "testing/zip_bytes.h"

namespace {
// More output than this from the reference inflater is not compared: the run stays fast.
const size_t ReferenceLimit = 1 << 22;
const size_t HeaderBytes = 9;  // mode, declared size, declared checksum

enum ModeBits : uint8_t { Stored = 1, HonestNumbers = 2 };

uint32_t Get32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// What the data inflates to by zlib, when it is a complete raw deflate stream within the limit.
std::optional<std::string> ReferenceInflate(const std::string& data) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) abort();
    // One buffer for every run: clearing it anew each time would be most of the work.
    static const std::unique_ptr<char[]> out(new char[ReferenceLimit]);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.get());
    stream.avail_out = static_cast<uInt>(ReferenceLimit);
    int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (result != Z_STREAM_END) return std::nullopt;
    return std::string(out.get(), stream.total_out);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < HeaderBytes) return 0;
    const uint8_t mode = data[0];
    RawZipEntry entry;
    entry.Name = "1/1/0/entry";
    entry.Data.assign(reinterpret_cast<const char*>(data + HeaderBytes), size - HeaderBytes);
    entry.Method = mode & Stored ? 0 : 8;
    entry.Compressed = entry.Data.size();
    entry.Size = Get32(data + 1);
    entry.Crc = Get32(data + 5);
    std::optional<std::string> expected;
    if (mode & HonestNumbers) {
        expected = mode & Stored ? entry.Data : ReferenceInflate(entry.Data);
        if (expected) entry.Size = expected->size(), entry.Crc = RawZipCrc(*expected);
    }
    const std::string archive = RawZip({entry});
    MemoryFile file(reinterpret_cast<const uint8_t*>(archive.data()), archive.size());

    PayloadArchive payload(file.Path());
    std::unique_ptr<wxZipEntry> zipEntry = payload.NextEntry();
    FUZZ_REQUIRE(zipEntry);
    std::string out;
    EntryDataOutcome outcome = payload.ReadData(*zipEntry, [&](const char* bytes, size_t count) {
        out.append(bytes, count);
        FUZZ_REQUIRE(out.size() <= entry.Size);
        return true;
    });
    if (outcome == EntryDataOutcome::Whole) {
        FUZZ_REQUIRE(out.size() == entry.Size && RawZipCrc(out) == entry.Crc);
    }
    if (expected) {
        FUZZ_REQUIRE(outcome == EntryDataOutcome::Whole);
        FUZZ_REQUIRE(out == *expected);
    }
    return 0;
}
