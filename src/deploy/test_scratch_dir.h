// A scratch directory for the deployment unit tests, removed with everything in it at the end.
#pragma once

#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// Makes a uniquely named directory for one test, gives out paths below it, writes files into it
// and removes the whole tree when the object is destroyed. The free functions then look at what a
// test left behind: ReadFile follows links, while LinkTarget, ModeOf and ExistsEntry see the entry
// at the path itself. A lookup that fails shows as an empty string, mode 0 or false.
class ScratchDir {
  public:
    explicit ScratchDir(const std::string& base = "/tmp") {
        std::string pattern = base + "/deploy_test.XXXXXX";
        // mkdtemp puts the final name over the six X's in place, so it gets the string's own
        // buffer. path_ stays empty on failure, and the destructor then removes nothing.
        if (mkdtemp(&pattern[0])) path_ = pattern;
    }
    ~ScratchDir() {
        if (!path_.empty()) wxFileName::Rmdir(wxString(path_), wxPATH_RMDIR_RECURSIVE);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    std::string Write(const std::string& name, const std::string& contents, mode_t mode = 0644) {
        std::string path = *this / name;
        std::ofstream(path, std::ios::binary) << contents;
        // The umask limits the mode of a newly created file, so the wanted one is set afterwards,
        // bits such as set-user-id included.
        chmod(path.c_str(), mode);
        return path;
    }

  private:
    std::string path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string LinkTarget(const std::string& path) {
    char target[4096];
    ssize_t length = readlink(path.c_str(), target, sizeof target);
    // readlink adds no terminating zero; the length alone bounds the target.
    return length < 0 ? std::string() : std::string(target, length);
}

inline mode_t ModeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

inline bool ExistsEntry(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}
