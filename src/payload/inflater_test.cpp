// The inflater against zlib's own deflate: every byte back whatever the block sizes, the zip
// checksum, and damage that never passes for an ended stream.
#include "payload/inflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {
// Compresses sample data with zlib's deflate and runs it back through the inflater, comparing
// bytes, final status and checksum. RawDeflate makes the streams, Noise supplies data that hardly
// compresses, and InflateAll drives the loop of Feed and Inflate, feeding only when the inflater
// is hungry. One inflater serves several streams in a row, so the tests depend on Reset as well.
std::string RawDeflate(const std::string& data) {
    z_stream stream{};
    // Negative window bits give a bare deflate stream without header or trailer, the form the
    // inflater reads.
    deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream; its result is large enough for the single deflate
    // call with Z_FINISH below.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string Noise(size_t size) {
    // The fixed seed repeats the same bytes in each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::string text(size, '\0');
    for (char& c : text) c = static_cast<char>(random());
    return text;
}

struct Inflated {
    std::string data;
    Inflater::Status status = Inflater::Status::Going;
    uint32_t crc = 0;
};

// Feeds the stream in pieces of inBlock bytes and takes the output in pieces of outBlock.
Inflated InflateAll(Inflater& inflater, const std::string& stream, size_t inBlock,
                    size_t outBlock) {
    Inflated result;
    inflater.Reset();
    std::vector<unsigned char> out(outBlock);
    size_t fed = 0;
    // A cut stream never reports Ended, so the loop gives up after two calls in a row that produce
    // nothing with all input used up. Output still held inside the inflater resets the count to 0.
    for (int idle = 0; idle < 2;) {
        if (inflater.Hungry() && fed < stream.size()) {
            size_t piece = std::min(inBlock, stream.size() - fed);
            inflater.Feed(reinterpret_cast<const unsigned char*>(stream.data()) + fed, piece);
            fed += piece;
        }
        size_t produced = 0;
        result.status = inflater.Inflate(out.data(), out.size(), produced);
        result.data.append(reinterpret_cast<char*>(out.data()), produced);
        if (result.status != Inflater::Status::Going) break;
        idle = produced == 0 && inflater.Hungry() && fed == stream.size() ? idle + 1 : 0;
    }
    result.crc = inflater.Crc();
    return result;
}

TEST(Inflater, GivesEveryByteBackWhateverTheBlockSizes) {
    const std::string inputs[] = {"", "capi", std::string(3 << 20, 'c'), Noise(3 << 20) + "end"};
    const std::pair<size_t, size_t> blocks[] = {{1 << 20, 1 << 20}, {7, 4096}, {65536, 1}};
    Inflater inflater;
    for (const std::string& input : inputs) {
        const std::string stream = RawDeflate(input);
        for (auto [inBlock, outBlock] : blocks) {
            // With one byte of output per call, the inputs of 3 << 20 bytes would need over three
            // million calls.
            if (outBlock == 1 && input.size() > 65536) continue;
            SCOPED_TRACE(testing::Message()
                         << input.size() << " bytes, blocks " << inBlock << "/" << outBlock);
            Inflated result = InflateAll(inflater, stream, inBlock, outBlock);
            EXPECT_EQ(result.status, Inflater::Status::Ended);
            EXPECT_TRUE(result.data == input);
            EXPECT_EQ(result.crc,
                      crc32(0, reinterpret_cast<const Bytef*>(input.data()), input.size()));
        }
    }
}

TEST(Inflater, DamagedOrCutStreamsNeverEnd) {
    const std::string input = Noise(100000) + std::string(100000, 'x');
    const std::string stream = RawDeflate(input);
    // Without its last ten bytes the stream lacks the code that closes its final block.
    std::string cut = stream.substr(0, stream.size() - 10);
    std::string garbled = stream;
    garbled[0] = static_cast<char>(0xff);  // a block type that does not exist
    Inflater inflater;
    EXPECT_NE(InflateAll(inflater, cut, 4096, 65536).status, Inflater::Status::Ended);
    EXPECT_EQ(InflateAll(inflater, garbled, 4096, 65536).status, Inflater::Status::Damaged);
    // A damaged entry leaves nothing behind for the next one.
    EXPECT_EQ(InflateAll(inflater, stream, 4096, 65536).data, input);
}

TEST(Inflater, ZipCrcOfTheCheckString) {
    const unsigned char check[] = "123456789";
    EXPECT_EQ(ZipCrc(0, check, 9), 0xCBF43926u);
    // Four bytes and then five must give the value of all nine, since the first result is carried
    // into the second call.
    EXPECT_EQ(ZipCrc(ZipCrc(0, check, 4), check + 4, 5), 0xCBF43926u);
    EXPECT_EQ(ZipCrc(0, check, 0), 0u);
}
}  // namespace
