// The inflater on zlib, for builds without the faster library.
#include <zlib.h>

#include "payload/inflater.h"

// Wraps a zlib stream and keeps the running checksum beside it, since zlib computes none for raw
// deflate. Inflate adds what it has just produced to the checksum, and Reset clears both stream
// and checksum, so one object can serve entry after entry.
struct Inflater::State {
    z_stream Stream{};
    uint32_t Checksum = 0;
};

Inflater::Inflater() : Self(std::make_unique<State>()) {
    inflateInit2(&Self->Stream, -MAX_WBITS);  // raw deflate, as zip stores it
}

Inflater::~Inflater() {
    inflateEnd(&Self->Stream);
}

void Inflater::Reset() {
    inflateReset(&Self->Stream);
    // inflateReset leaves the input fields alone; leftover bytes of the previous entry would
    // otherwise be read as the start of the next.
    Self->Stream.avail_in = 0;
    Self->Checksum = 0;
}

void Inflater::Feed(const unsigned char* data, size_t size) {
    Self->Stream.next_in = const_cast<unsigned char*>(data);
    Self->Stream.avail_in = static_cast<uInt>(size);
}

bool Inflater::Hungry() const {
    return Self->Stream.avail_in == 0;
}

Inflater::Status Inflater::Inflate(unsigned char* out, size_t size, size_t& produced) {
    z_stream& stream = Self->Stream;
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(size);
    int result = inflate(&stream, Z_NO_FLUSH);
    produced = size - stream.avail_out;
    Self->Checksum = ZipCrc(Self->Checksum, out, produced);
    if (result == Z_STREAM_END) return Status::Ended;
    // Z_BUF_ERROR only means that no progress was possible, for want of input or of output room,
    // and a later call can go on.
    if (result == Z_OK || result == Z_BUF_ERROR) return Status::Going;
    return Status::Damaged;
}

uint32_t Inflater::Crc() const {
    return Self->Checksum;
}

uint32_t ZipCrc(uint32_t crc, const unsigned char* data, size_t size) {
    return static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
}
