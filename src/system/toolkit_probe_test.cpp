// The toolkit probe against small root trees: loader caches of both formats, trusted and
// multiarch directories, the library path, libraries of the wrong class or machine, dangling
// links and FIFOs.
#include "system/toolkit_probe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/payload_format.h"
#include "testing/scratch.h"

namespace {
const char* const Gtk2 = "libgtk-x11-2.0.so.0";
const char* const Gtk1 = "libgtk-1.2.so.0";

void Put32(std::string& bytes, uint32_t value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A loader cache in the new format naming each (library name, path); with old set, behind an
// old-format part as older C libraries wrote it.
std::string LoaderCache(const std::vector<std::pair<std::string, std::string>>& entries,
                        bool old = false) {
    std::string strings;
    std::string table;
    const uint32_t stringsAt = 48 + 24 * entries.size();
    for (const auto& [name, path] : entries) {
        Put32(table, 0x0303);  // flags: an x86_64 library; the probe checks the file instead
        Put32(table, stringsAt + strings.size());
        strings += name + '\0';
        Put32(table, stringsAt + strings.size());
        strings += path + '\0';
        table.append(12, '\0');  // OS version, hardware capabilities
    }
    std::string cache = "glibc-ld.so.cache1.1";
    Put32(cache, entries.size());
    Put32(cache, strings.size());
    cache.append(20, '\0');  // flags, extension offset, unused
    cache += table + strings;
    if (!old) return cache;
    std::string compat = std::string("ld.so-1.7.0") + '\0';
    Put32(compat, 1);
    compat.append(12, '\0');  // one old entry; 28 bytes, padded to 32
    compat.append(4, '\0');
    return compat + cache;
}

// The first bytes of an ELF file of the given class, type and machine.
std::string ElfHead(unsigned char elfClass, unsigned short type, unsigned short machine) {
    std::string head = std::string(
                           "\x7f"
                           "ELF") +
                       char(elfClass) + '\x01' + '\x01';
    head.resize(16, '\0');
    head += char(type & 0xff);
    head += char(type >> 8);
    head += char(machine & 0xff);
    head += char(machine >> 8);
    head.resize(64, '\0');
    return head;
}
const std::string Lib64 = ElfHead(2, 3, 62);
const std::string Lib32 = ElfHead(1, 3, 3);
const std::string Program64 = ElfHead(2, 2, 62);
const std::string OtherMachine64 = ElfHead(2, 3, 183);

// One entry of a root tree: a file with contents, a link to a target, or a FIFO.
struct Entry {
    enum Kind { File, Link, Fifo } What;
    std::string Path, Contents;
};
Entry File(const std::string& path, const std::string& contents) {
    return {Entry::File, path, contents};
}
Entry Link(const std::string& path, const std::string& target) {
    return {Entry::Link, path, target};
}
Entry Fifo(const std::string& path) {
    return {Entry::Fifo, path, ""};
}

struct ProbeCase {
    const char* Name;
    std::vector<Entry> Root;
    int Processor;
    int Expected;
    const char* LibraryPath = "";  // LD_LIBRARY_PATH, each directory taken below the root
};

void Make(const ScratchDir& root, const Entry& entry) {
    const std::string path = root / entry.Path;
    WriteFile(path, "");
    unlink(path.c_str());
    if (entry.What == Entry::File) WriteFile(path, entry.Contents);
    if (entry.What == Entry::Link) {
        ASSERT_EQ(symlink(entry.Contents.c_str(), path.c_str()), 0);
    }
    if (entry.What == Entry::Fifo) {
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    }
}

const std::string MultiarchGtk2 = "/usr/lib/x86_64-linux-gnu/libgtk-x11-2.0.so.0.2400.33";
const std::string Cache = "etc/ld.so.cache";

const ProbeCase ProbeCases[] = {
    {"cache names a multiarch library",
     {File(Cache, LoaderCache({{"libfoo.so.1", "/usr/lib/libfoo.so.1"}, {Gtk2, MultiarchGtk2}})),
      File(MultiarchGtk2.substr(1), Lib64)},
     PlatformX86_64,
     PlatformGtk2},
    {"old and new cache formats together",
     {File(Cache, LoaderCache({{Gtk2, "/opt/gtk/libgtk.so"}}, true)),
      File("opt/gtk/libgtk.so", Lib64)},
     PlatformX86_64,
     PlatformGtk2},
    {"no cache, library in a trusted directory",
     {File("usr/lib/libgtk-x11-2.0.so.0", Lib64)},
     PlatformX86_64,
     PlatformGtk2},
    {"no cache, library only in a directory the loader does not search",
     {File("opt/gtk/libgtk-x11-2.0.so.0", Lib64)},
     PlatformX86_64,
     0},
    {"cache of another format is ignored, trusted directory still searched",
     {File(Cache, "not a loader cache at all, just some text"),
      File("usr/lib64/libgtk-x11-2.0.so.0", Lib64)},
     PlatformX86_64,
     PlatformGtk2},
    {"cache entry whose file is gone",
     {File(Cache, LoaderCache({{Gtk2, "/opt/gtk/libgtk.so"}}))},
     PlatformX86_64,
     0},
    {"32-bit library on an x86_64 machine",
     {File(Cache, LoaderCache({{Gtk2, "/usr/lib32/libgtk-x11-2.0.so.0"}})),
      File("usr/lib32/libgtk-x11-2.0.so.0", Lib32), File("usr/lib/libgtk-x11-2.0.so.0", Lib32)},
     PlatformX86_64,
     0},
    {"64-bit library on an i386 machine",
     {File("usr/lib/libgtk-x11-2.0.so.0", Lib64)},
     PlatformI386,
     0},
    {"32-bit library on an i386 machine, multiarch directory",
     {File("usr/lib/i386-linux-gnu/libgtk-x11-2.0.so.0", Lib32)},
     PlatformI386,
     PlatformGtk2},
    {"wrong class in the cache, right one in a trusted directory",
     {File(Cache, LoaderCache({{Gtk2, "/usr/lib32/libgtk-x11-2.0.so.0"}})),
      File("usr/lib32/libgtk-x11-2.0.so.0", Lib32), File("lib64/libgtk-x11-2.0.so.0", Lib64)},
     PlatformX86_64,
     PlatformGtk2},
    {"a program, not a shared object",
     {File("usr/lib/libgtk-x11-2.0.so.0", Program64)},
     PlatformX86_64,
     0},
    {"another machine's library",
     {File("usr/lib/libgtk-x11-2.0.so.0", OtherMachine64)},
     PlatformX86_64,
     0},
    {"dangling link",
     {Link("usr/lib/libgtk-x11-2.0.so.0", "libgtk-x11-2.0.so.0.2400.33")},
     PlatformX86_64,
     0},
    {"link to the real file",
     {Link("usr/lib/libgtk-x11-2.0.so.0", "libgtk-x11-2.0.so.0.2400.33"),
      File("usr/lib/libgtk-x11-2.0.so.0.2400.33", Lib64)},
     PlatformX86_64,
     PlatformGtk2},
    {"FIFO under the name", {Fifo("usr/lib/libgtk-x11-2.0.so.0")}, PlatformX86_64, 0},
    {"GTK 1.2 only", {File("usr/lib/libgtk-1.2.so.0", Lib64)}, PlatformX86_64, PlatformGtk1},
    {"GTK 1.2 only, 32-bit", {File("usr/lib/libgtk-1.2.so.0", Lib32)}, PlatformI386, PlatformGtk1},
    {"both: GTK 2 wins",
     {File("usr/lib/libgtk-1.2.so.0", Lib64), File("usr/lib/libgtk-x11-2.0.so.0", Lib64)},
     PlatformX86_64,
     PlatformGtk2},
    {"neither", {File("usr/lib/libother.so.0", Lib64)}, PlatformX86_64, 0},
    {"unsupported processor", {File("usr/lib/libgtk-x11-2.0.so.0", Lib64)}, 0, 0},
    {"library path",
     {File("opt/gtk/libgtk-x11-2.0.so.0", Lib64)},
     PlatformX86_64,
     PlatformGtk2,
     "/nowhere:/opt/gtk"},
    {"library path with ';' and an empty entry",
     {File("opt/gtk/libgtk-1.2.so.0", Lib32)},
     PlatformI386,
     PlatformGtk1,
     ":/nowhere;/opt/gtk"},
    {"library path holds the wrong class",
     {File("opt/gtk/libgtk-x11-2.0.so.0", Lib32)},
     PlatformX86_64,
     0,
     "/opt/gtk"},
    {"relative library path entry is not followed",
     {File("opt/gtk/libgtk-x11-2.0.so.0", Lib64)},
     PlatformX86_64,
     0,
     "opt/gtk"},
};

class ToolkitProbeTest : public testing::TestWithParam<ProbeCase> {};

TEST_P(ToolkitProbeTest, FindsWhatTheLoaderWouldLoad) {
    ScratchDir root;
    for (const Entry& entry : GetParam().Root) Make(root, entry);
    EXPECT_EQ(
        ToolkitBit(wxString::FromUTF8(root.Path()), GetParam().Processor, GetParam().LibraryPath),
        GetParam().Expected)
        << GetParam().Name;
}

INSTANTIATE_TEST_SUITE_P(Roots, ToolkitProbeTest, testing::ValuesIn(ProbeCases));

// The format is the C library's: this machine's own cache must name its 64-bit C library.
TEST(LoaderCache, ReadsThisMachinesCache) {
    const std::string cache = ReadFile("/etc/ld.so.cache");
    if (cache.empty()) GTEST_SKIP() << "no loader cache on this machine";
    // The cache may also list the C libraries of other ABIs (x32, 32-bit): one must be ours.
    int ours = 0;
    for (const std::string& path : CachedLibraryPaths(cache, "libc.so.6")) {
        const std::string head = ReadFile(path).substr(0, 64);
        ours += IsSharedObjectFor(head, *LibraryArchitectureOf(PlatformX86_64));
    }
    EXPECT_GE(ours, 1);
}

TEST(LoaderCache, DamagedCachesGiveNothing) {
    const std::string whole = LoaderCache({{Gtk2, "/usr/lib/libgtk.so"}});
    const std::string cases[] = {
        "",
        whole.substr(0, 30),                                  // header cut short
        whole.substr(0, 60),                                  // entry cut short
        whole.substr(0, whole.size() - 5),                    // last string without its end
        std::string("ld.so-1.7.0") + std::string(5, '\xff'),  // old part claims huge counts
    };
    for (const std::string& cache : cases) {
        EXPECT_TRUE(CachedLibraryPaths(cache, Gtk2).empty()) << cache.size();
    }
    EXPECT_EQ(CachedLibraryPaths(whole, Gtk2), std::vector<std::string>{"/usr/lib/libgtk.so"});
}

// A string is looked for only as far as a path can reach: a key that merely begins with the name
// is another library, and a "path" longer than any the loader takes is none.
TEST(LoaderCache, StringsEndWhereAPathCan) {
    const std::string longPath = "/usr/lib/" + std::string(5000, 'x');
    const std::string cache = LoaderCache({{std::string(Gtk2) + ".1", "/usr/lib/a.so"},
                                           {Gtk2, longPath},
                                           {Gtk2, "/usr/lib/libgtk.so"}});
    EXPECT_EQ(CachedLibraryPaths(cache, Gtk2), std::vector<std::string>{"/usr/lib/libgtk.so"});
}
}  // namespace
