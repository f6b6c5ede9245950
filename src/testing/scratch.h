// Scratch space for the unit tests: a temporary directory removed with all in it, file helpers,
// and scoped changes of the environment, locale and working directory.
#pragma once

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <wx/filefn.h>
#include <wx/string.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a file, making its parent directories, with the given permission bits and, when not 0,
// modification time.
inline void WriteFile(const std::string& path, const std::string& content, mode_t mode = 0644,
                      time_t mtime = 0) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
    chmod(path.c_str(), mode);
    if (mtime != 0) {
        struct utimbuf times = {mtime, mtime};
        utime(path.c_str(), &times);
    }
}

// The target a symbolic link names; empty for anything that is not a link.
inline std::string LinkTarget(const std::string& path) {
    char target[4096];
    ssize_t length = readlink(path.c_str(), target, sizeof target);
    return length < 0 ? std::string() : std::string(target, length);
}

// The permission bits of the entry itself, link or not; 0 when there is none.
inline mode_t ModeOf(const std::string& path) {
    struct stat entry;
    return lstat(path.c_str(), &entry) == 0 ? (entry.st_mode & 07777) : 0;
}

// Whether the entry itself exists, a dangling link included.
inline bool ExistsEntry(const std::string& path) {
    struct stat entry;
    return lstat(path.c_str(), &entry) == 0;
}

// A fresh directory below the given one, removed with everything in it; links inside are
// removed, never followed.
class ScratchDir {
  public:
    explicit ScratchDir(const std::string& under = "/tmp") {
        std::string pattern = under + "/setup-test-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Writes a file below the directory (see WriteFile) and returns its path.
    std::string Write(const std::string& name, const std::string& content, mode_t mode = 0644,
                      time_t mtime = 0) const {
        WriteFile(*this / name, content, mode, mtime);
        return *this / name;
    }

  private:
    std::string path_;
};

// Sets an environment variable (or unsets it for nullptr) for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        Set(value);
    }
    ~ScopedEnv() { Set(had_ ? old_.c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void Set(const char* value) {
        if (value)
            setenv(name_.c_str(), value, 1);
        else
            unsetenv(name_.c_str());
        tzset();  // TZ is one of the variables the tests change
    }
    std::string name_, old_;
    bool had_ = false;
};

class ScopedLocale {
  public:
    explicit ScopedLocale(const char* name) : old_(setlocale(LC_ALL, nullptr)) {
        Ok = setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { setlocale(LC_ALL, old_.c_str()); }
    bool Ok;

  private:
    std::string old_;
};

class ScopedWorkingDir {
  public:
    explicit ScopedWorkingDir(const std::string& dir) : old_(wxGetCwd()) {
        wxSetWorkingDirectory(dir);
    }
    ~ScopedWorkingDir() { wxSetWorkingDirectory(old_); }

  private:
    wxString old_;
};
