// Mount boundaries, tried in a private mount namespace of a child process so that no mount made
// here is ever seen outside it: a bind mount of the very same file system is a boundary too, and
// the tree removal leaves what is mounted inside alone.
#include "os/mount_boundary.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/log.h>

#include <filesystem>
#include <string>

#include "os/file_removal.h"
#include "testing/scratch.h"

namespace fs = std::filesystem;

namespace {

// Runs what in a child with a mount namespace of its own; returns what it wrote to the pipe, or
// an empty string when the namespace could not be had (no privilege).
std::string InPrivateMounts(std::string (*what)(const std::string&), const std::string& scratch) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return std::string();
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        std::string result;
        if (unshare(CLONE_NEWNS) == 0 &&
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
            result = what(scratch);
        }
        static_cast<void>(write(pipeFds[1], result.data(), result.size()));
        _exit(0);
    }
    close(pipeFds[1]);
    std::string result;
    char block[256];
    for (ssize_t got; (got = read(pipeFds[0], block, sizeof block)) > 0;) result.append(block, got);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return result;
}

char BoundaryMark(const std::string& parent, const std::string& child) {
    const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int childFd = open(child.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const char mark = parentFd < 0 || childFd < 0          ? '?'
                      : IsMountBoundary(parentFd, childFd) ? 'B'
                                                           : '-';
    close(parentFd);
    close(childFd);
    return mark;
}

// For each directory below tree: B a boundary, - none. Then what the tree removal left.
std::string Boundaries(const std::string& scratch) {
    const std::string tree = scratch + "/tree";
    if (mount((scratch + "/elsewhere").c_str(), (tree + "/bound").c_str(), nullptr, MS_BIND,
              nullptr) != 0 ||
        mount("scratch-tmpfs", (tree + "/tmpfs").c_str(), "tmpfs", 0, "size=1m") != 0) {
        return "mount failed";
    }
    WriteFile(tree + "/tmpfs/data", "tmpfs data");
    std::string marks;
    for (const char* name : {"plain", "bound", "tmpfs"})
        marks += BoundaryMark(tree, tree + "/" + name);
    wxLogNull quiet;
    marks += RemoveSubtree(tree + "/bound") ? " subtree-removed" : " subtree-kept";
    const bool removed = RemoveTree(tree);
    marks += removed ? " removed" : " kept";
    marks += " " + ReadFile(tree + "/bound/records") + "," + ReadFile(tree + "/tmpfs/data");
    marks += ExistsEntry(tree + "/plain") ? " plain-left" : " plain-gone";
    // A tree that is itself a mount's root is emptied and stays as that root.
    const std::string mounted = scratch + "/mounted";
    if (mount("scratch-tmpfs", mounted.c_str(), "tmpfs", 0, "size=1m") != 0) return "mount failed";
    WriteFile(mounted + "/deep/file", "the product's");
    marks += RemoveTree(mounted) ? " root-removed" : " root-kept";
    marks += ExistsEntry(mounted + "/deep") ? "-full" : "-empty";
    return marks;
}

TEST(MountBoundary, TheMountDecidesNotTheDevice) {
    ScratchDir scratch;
    WriteFile(scratch / "elsewhere/records", "somebody's records");
    WriteFile(scratch / "tree/plain/file", "the product's");
    fs::create_directories(scratch / "tree/bound");
    fs::create_directories(scratch / "tree/tmpfs");
    fs::create_directories(scratch / "mounted");

    const std::string result = InPrivateMounts(Boundaries, scratch.Path());

    if (result.empty()) GTEST_SKIP() << "needs a mount namespace of its own (root)";
    EXPECT_EQ(result,
              "-BB subtree-kept kept somebody's records,tmpfs data plain-gone root-removed-empty");
    EXPECT_EQ(ReadFile(scratch / "elsewhere/records"), "somebody's records");
}

}  // namespace
