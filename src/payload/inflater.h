// Raw deflate decompression with the zip checksum of what comes out, behind one interface so
// that the build can choose the library that does it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class Inflater {
  public:
    enum class Status { Going, Ended, Damaged };

    Inflater();
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Starts a new entry: no input, checksum 0.
    void Reset();

    // The next piece of compressed input; the previous one must be used up.
    void Feed(const unsigned char* data, size_t size);
    bool Hungry() const;

    // Inflates into out, at most size bytes; produced tells how many came. Ended once the
    // deflate stream has finished and everything it held has been handed out.
    Status Inflate(unsigned char* out, size_t size, size_t& produced);

    // The CRC-32 (as zip has it) of everything handed out since Reset.
    uint32_t Crc() const;

  private:
    struct State;
    std::unique_ptr<State> Self;
};

// The CRC-32 as zip has it, continued from crc over size more bytes.
uint32_t ZipCrc(uint32_t crc, const unsigned char* data, size_t size);
