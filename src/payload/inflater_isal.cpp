// The inflater on the storage acceleration library: about twice zlib's speed on the same data,
// with the checksum computed as the data comes out, in a state of fixed size.
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include "payload/inflater.h"

struct Inflater::State {
    inflate_state Stream;
};

Inflater::Inflater() : Self(std::make_unique<State>()) {
    Reset();
}

Inflater::~Inflater() = default;

void Inflater::Reset() {
    isal_inflate_init(&Self->Stream);
    // Raw deflate with the gzip checksum, which is the one zip uses.
    Self->Stream.crc_flag = ISAL_GZIP_NO_HDR;
}

void Inflater::Feed(const unsigned char* data, size_t size) {
    Self->Stream.next_in = const_cast<unsigned char*>(data);
    Self->Stream.avail_in = static_cast<uint32_t>(size);
}

bool Inflater::Hungry() const {
    return Self->Stream.avail_in == 0;
}

Inflater::Status Inflater::Inflate(unsigned char* out, size_t size, size_t& produced) {
    inflate_state& stream = Self->Stream;
    stream.next_out = out;
    stream.avail_out = static_cast<uint32_t>(size);
    int result = isal_inflate(&stream);
    produced = size - stream.avail_out;
    if (result != ISAL_DECOMP_OK) return Status::Damaged;
    // A finished stream may still hold output that did not fit; it has all come out once a call
    // leaves room to spare.
    bool finished = stream.block_state == ISAL_BLOCK_FINISH && stream.avail_out > 0;
    return finished ? Status::Ended : Status::Going;
}

uint32_t Inflater::Crc() const {
    return Self->Stream.crc;
}

uint32_t ZipCrc(uint32_t crc, const unsigned char* data, size_t size) {
    return crc32_gzip_refl(crc, const_cast<unsigned char*>(data), size);
}
