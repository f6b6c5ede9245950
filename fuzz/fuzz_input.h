// What every fuzz target shares: the toolkit started once, and the input as a file in memory for
// the readers that take a path.
#pragma once

#include <sys/mman.h>
#include <unistd.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/string.h>

#include <cstdint>
#include <cstdlib>
#include <string>

// Started before the first input, as the installer's own start-up does; the readers' complaints
// about damaged input are expected and would only slow the run.
inline void StartToolkit() {
    static wxInitializer toolkit;
    if (!toolkit.IsOk()) abort();
    wxLog::EnableLogging(false);
}

// The input as an anonymous file, reachable by a path while this object lives.
class MemoryFile {
  public:
    MemoryFile(const uint8_t* data, size_t size) : Descriptor(memfd_create("fuzz", MFD_CLOEXEC)) {
        if (Descriptor < 0) abort();
        for (size_t done = 0; done < size;) {
            ssize_t wrote = write(Descriptor, data + done, size - done);
            if (wrote <= 0) abort();
            done += static_cast<size_t>(wrote);
        }
    }
    ~MemoryFile() { close(Descriptor); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    wxString Path() const { return wxString::Format("/proc/self/fd/%d", Descriptor); }

  private:
    int Descriptor;
};

// A fault the target finds on its own, shown the way a sanitizer report would be: the run stops.
#define FUZZ_REQUIRE(condition)                                                                 \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            fprintf(stderr, "fuzz: %s:%d: %s does not hold\n", __FILE__, __LINE__, #condition); \
            abort();                                                                            \
        }                                                                                       \
    } while (0)
