// The toolkit probe: the loader's cache and trusted directories read as the loader reads them,
// each candidate's ELF header checked for the class and machine of the machine's architecture.
#include "system/toolkit_probe.h"

#include <wx/arrstr.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/payload_format.h"
#include "os/file_head.h"

namespace {
const char* const Gtk2Library = "libgtk-x11-2.0.so.0";
const char* const Gtk1Library = "libgtk-1.2.so.0";
const char* const LoaderCache = "/etc/ld.so.cache";
// Real caches hold a few thousand names in some hundred KiB; a larger file is not one.
constexpr size_t LoaderCacheLimit = 16 * 1024 * 1024;

const LibraryArchitecture I386 = {
    1,
    3,  // ELFCLASS32, EM_386
    {"/lib/i386-linux-gnu", "/usr/lib/i386-linux-gnu", "/lib", "/usr/lib", "/lib32", "/usr/lib32"}};
const LibraryArchitecture X86_64 = {2,
                                    62,  // ELFCLASS64, EM_X86_64
                                    {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64",
                                     "/usr/lib64", "/lib", "/usr/lib"}};

// The cache formats: the old one ("ld.so-1.7.0", a 16-byte header, 12-byte entries) may be
// followed by the new one ("glibc-ld.so.cache1.1", 24-byte entries); the new one's string offsets
// count from its start.
const char OldMagic[] = "ld.so-1.7.0";
const char NewMagic[] = "glibc-ld.so.cache1.1";
constexpr size_t OldHeaderSize = 16, OldEntrySize = 12;
constexpr size_t NewHeaderSize = 48, NewEntrySize = 24;

uint32_t Read32(const std::string& bytes, size_t offset) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Where the new format starts, or npos when the bytes hold no new-format cache.
size_t NewFormatStart(const std::string& cache) {
    size_t start = 0;
    if (cache.compare(0, sizeof OldMagic - 1, OldMagic) == 0) {
        if (cache.size() < OldHeaderSize) return std::string::npos;
        const uint64_t entries = Read32(cache, sizeof OldMagic - 1 + 1);
        const uint64_t end = (OldHeaderSize + entries * OldEntrySize + 7) & ~uint64_t(7);
        if (end >= cache.size()) return std::string::npos;
        start = static_cast<size_t>(end);
    }
    if (start >= cache.size() || cache.compare(start, sizeof NewMagic - 1, NewMagic) != 0) {
        return std::string::npos;
    }
    return start;
}

// The loader's paths are at most PATH_MAX long; a string that runs on further is not one, and
// looking that far for its end at every entry would make a damaged cache take minutes.
constexpr size_t CacheStringLimit = 4096;

// The zero-terminated string at offset from start; empty when it does not end within the limit
// and the cache.
std::string CacheString(const std::string& cache, size_t start, uint32_t offset) {
    const size_t at = start + offset;
    if (at >= cache.size()) return std::string();
    const size_t length = std::min(cache.size() - at, CacheStringLimit);
    const void* end = std::memchr(cache.data() + at, '\0', length);
    if (!end) return std::string();
    return std::string(cache.data() + at, static_cast<const char*>(end));
}

// Whether the zero-terminated string at offset from start is name, compared in place.
bool CacheStringIs(const std::string& cache, size_t start, uint32_t offset,
                   const std::string& name) {
    const size_t at = start + offset;
    return at < cache.size() && cache.size() - at > name.size() &&
           cache.compare(at, name.size(), name) == 0 && cache[at + name.size()] == '\0';
}

bool CandidateLoadable(const wxString& path, const LibraryArchitecture& architecture) {
    std::string head;
    return ReadFileHead(path, 64, head) && IsSharedObjectFor(head, architecture);
}
}  // namespace

const LibraryArchitecture* LibraryArchitectureOf(int processorBit) {
    if (processorBit == PlatformI386) return &I386;
    if (processorBit == PlatformX86_64) return &X86_64;
    return nullptr;
}

std::vector<std::string> CachedLibraryPaths(const std::string& cache, const std::string& soname) {
    std::vector<std::string> paths;
    const size_t start = NewFormatStart(cache);
    if (start == std::string::npos || cache.size() < start + NewHeaderSize) return paths;
    const uint64_t entries = Read32(cache, start + sizeof NewMagic - 1);
    const size_t first = start + NewHeaderSize;
    if (entries > (cache.size() - first) / NewEntrySize) return paths;
    for (uint64_t index = 0; index < entries; ++index) {
        const size_t entry = first + index * NewEntrySize;
        if (!CacheStringIs(cache, start, Read32(cache, entry + 4), soname)) continue;
        const std::string path = CacheString(cache, start, Read32(cache, entry + 8));
        if (!path.empty()) paths.push_back(path);
    }
    return paths;
}

bool IsSharedObjectFor(const std::string& head, const LibraryArchitecture& architecture) {
    // e_ident: magic, class, data (1: little-endian); e_type at 16 (3: shared object), e_machine
    // at 18, both little-endian on these machines.
    if (head.size() < 20 || head.compare(0, 4,
                                         "\x7f"
                                         "ELF") != 0)
        return false;
    const auto byte = [&head](size_t at) { return static_cast<unsigned char>(head[at]); };
    if (byte(4) != architecture.ElfClass || byte(5) != 1) return false;
    const unsigned type = byte(16) | byte(17) << 8;
    const unsigned machine = byte(18) | byte(19) << 8;
    return type == 3 && machine == architecture.Machine;
}

bool LibraryLoadable(const wxString& root, const std::string& soname,
                     const LibraryArchitecture& architecture, const wxString& libraryPath) {
    // The loader takes ':' and ';' as separators; an empty entry (the working directory) is not
    // followed, the installer's working directory says nothing about the machine.
    for (const wxString& dir : wxSplit(libraryPath, wxT(':'), wxT('\0'))) {
        for (const wxString& part : wxSplit(dir, wxT(';'), wxT('\0'))) {
            if (part.StartsWith(wxT("/")) &&
                CandidateLoadable(root + part + wxT("/") + wxString::FromUTF8(soname),
                                  architecture)) {
                return true;
            }
        }
    }
    std::string cache;
    if (ReadFileHead(root + LoaderCache, LoaderCacheLimit, cache)) {
        for (const std::string& path : CachedLibraryPaths(cache, soname)) {
            if (CandidateLoadable(root + wxString::FromUTF8(path), architecture)) return true;
        }
    }
    for (const char* dir : architecture.TrustedDirs) {
        if (CandidateLoadable(root + dir + "/" + soname, architecture)) return true;
    }
    return false;
}

// GTK 1.2 counts only on a system without GTK 2.
int ToolkitBit(const wxString& root, int processorBit, const wxString& libraryPath) {
    const LibraryArchitecture* architecture = LibraryArchitectureOf(processorBit);
    if (!architecture) return 0;
    if (LibraryLoadable(root, Gtk2Library, *architecture, libraryPath)) return PlatformGtk2;
    if (LibraryLoadable(root, Gtk1Library, *architecture, libraryPath)) return PlatformGtk1;
    return 0;
}
