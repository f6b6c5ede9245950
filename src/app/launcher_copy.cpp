// Removal of the launcher's copy of the program, with the checks that prove it is that copy.
#include "app/launcher_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "os/entry_kind.h"

const char LauncherCopyVariable[] = "TELVAR_SETUP_COPY";
const char LauncherSourceVariable[] = "TELVAR_SETUP_SOURCE";

namespace {

// The launcher's directories: its mode's name and six characters of mktemp.
const char* const LauncherDirectoryPrefixes[] = {"setup.", "uninstall."};
const size_t MktempCharacters = 6;

bool IsLauncherDirectoryName(const std::string& name) {
    return std::any_of(std::begin(LauncherDirectoryPrefixes), std::end(LauncherDirectoryPrefixes),
                       [&name](const char* prefix) {
                           const size_t length = strlen(prefix);
                           return name.size() == length + MktempCharacters &&
                                  name.compare(0, length, prefix) == 0 &&
                                  std::all_of(name.begin() + length, name.end(), [](char c) {
                                      return isalnum(static_cast<unsigned char>(c)) != 0;
                                  });
                       });
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : Fd(fd) {}
    ~Descriptor() {
        if (Fd >= 0) close(Fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Fd;
};

bool HoldsOnly(int directory, const std::string& name) {
    const int listed = dup(directory);
    DIR* entries = listed >= 0 ? fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0) close(listed);
        return false;
    }
    bool only = true;
    while (const struct dirent* entry = readdir(entries)) {
        const std::string found = entry->d_name;
        if (found != "." && found != ".." && found != name) only = false;
    }
    closedir(entries);
    return only;
}

bool IsRunningProgram(const struct stat& file, const struct stat& running) {
    return S_ISREG(file.st_mode) && file.st_nlink == 1 && file.st_dev == running.st_dev &&
           file.st_ino == running.st_ino;
}

}  // namespace

// The directory is opened without following a link and the file looked at through it, so what is
// checked is what is removed; the directory goes only once it is empty.
bool RemoveLauncherCopy(const std::string& copy, const struct stat& running) {
    const size_t slash = copy.rfind('/');
    if (copy.empty() || copy[0] != '/' || slash == 0 || slash == std::string::npos) return false;
    const std::string directory = copy.substr(0, slash);
    const std::string name = copy.substr(slash + 1);
    const size_t parentSlash = directory.rfind('/');
    const std::string parent = parentSlash == 0 ? "/" : directory.substr(0, parentSlash);
    const std::string directoryName = directory.substr(parentSlash + 1);
    if (name.empty() || !IsLauncherDirectoryName(directoryName)) return false;

    Descriptor parentFd(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parentFd.Fd < 0) return false;
    Descriptor directoryFd(openat(parentFd.Fd, directoryName.c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat directoryStat, fileStat;
    if (directoryFd.Fd < 0 || fstat(directoryFd.Fd, &directoryStat) != 0) return false;
    if (directoryStat.st_uid != geteuid() || (directoryStat.st_mode & 07777) != 0700) return false;
    if (fstatat(directoryFd.Fd, name.c_str(), &fileStat, AT_SYMLINK_NOFOLLOW) != 0 ||
        !IsRunningProgram(fileStat, running) || !HoldsOnly(directoryFd.Fd, name)) {
        return false;
    }
    return unlinkat(directoryFd.Fd, name.c_str(), 0) == 0 &&
           unlinkat(parentFd.Fd, directoryName.c_str(), AT_REMOVEDIR) == 0;
}

// The program running is /proc/self/exe. Where /proc is not mounted (a chroot), it is the file
// at the path the program was started from, if that is the copy named: the directory is the
// user's alone, so no one else can have put another file there since. What cannot be removed
// stays in the temporary directory: nothing depends on it, and the run has no log yet to say so.
LauncherStart RemoveLauncherCopy() {
    const char* named = getenv(LauncherCopyVariable);
    const char* source = getenv(LauncherSourceVariable);
    const std::optional<std::string> copy =
        named ? std::optional<std::string>(named) : std::nullopt;
    const std::optional<std::string> package =
        source && *source ? std::optional<std::string>(source) : std::nullopt;
    unsetenv(LauncherCopyVariable);
    unsetenv(LauncherSourceVariable);
    LauncherStart start;
    if (!copy) return start;
    start.Launched = true;
    struct stat running;
    if (stat("/proc/self/exe", &running) != 0) {
        const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
        if (!started || *copy != started || lstat(started, &running) != 0) return start;
    }
    // The path comes with the copy: whoever could not have made the copy cannot name it.
    if (RemoveLauncherCopy(*copy, running)) start.PackagePath = package;
    return start;
}

std::optional<wxString> SourceArgument(const wxString& parsed, const LauncherStart& launcher) {
    if (!parsed.empty()) return parsed;
    if (launcher.PackagePath) return PathFromBytes(launcher.PackagePath->c_str());
    if (launcher.Launched) return std::nullopt;
    return wxString();
}
