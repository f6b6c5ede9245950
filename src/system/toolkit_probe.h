// Whether the system's loader would find a shared library for the machine's own architecture,
// decided without loading it: the installer that packages get is static and cannot load one.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

// What a library must be to load on one architecture, and where the loader looks without its
// cache.
struct LibraryArchitecture {
    unsigned char ElfClass;  // 1: 32-bit, 2: 64-bit
    unsigned short Machine;  // the ELF machine number
    std::vector<const char*> TrustedDirs;
};

// The architecture of a platform bit (PlatformI386, PlatformX86_64); null for any other value.
const LibraryArchitecture* LibraryArchitectureOf(int processorBit);

// The paths that the loader cache (the contents of /etc/ld.so.cache) gives for a library name,
// in the cache's order; empty for a cache of a format it does not know.
std::vector<std::string> CachedLibraryPaths(const std::string& cache, const std::string& soname);

// True when the bytes start an ELF shared object of the architecture.
bool IsSharedObjectFor(const std::string& head, const LibraryArchitecture& architecture);

// True when the loader would find the library for the architecture: a file in a directory of
// libraryPath (LD_LIBRARY_PATH's value), a cache entry or a file in a trusted directory that is,
// at the end of its links, a shared object of that architecture. Every path is taken below root
// ("" for the running system).
bool LibraryLoadable(const wxString& root, const std::string& soname,
                     const LibraryArchitecture& architecture, const wxString& libraryPath);

// The toolkit bit of the platform word (PlatformGtk2, else PlatformGtk1 when only GTK 1.2 is
// there, else 0) for the machine of the processor bit.
int ToolkitBit(const wxString& root, int processorBit, const wxString& libraryPath);
