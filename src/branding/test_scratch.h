// Scratch space for the branding unit tests: a temporary directory, file helpers and scoped
// changes of the environment, locale and working directory.
#pragma once

#include <wx/filefn.h>
#include <wx/filename.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace scratch {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A fresh directory below /tmp, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/setup_test.XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        Path = pattern;
    }
    ~TempDir() { wxFileName::Rmdir(Path, wxPATH_RMDIR_RECURSIVE); }
    std::string operator/(const std::string& name) const { return Path + "/" + name; }
    std::string Path;
};

// Sets an environment variable (or unsets it for nullptr) for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : Name(name) {
        const char* old = getenv(name);
        Had = old != nullptr;
        if (Had) Old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
        tzset();
    }
    ~ScopedEnv() {
        if (Had)
            setenv(Name.c_str(), Old.c_str(), 1);
        else
            unsetenv(Name.c_str());
        tzset();
    }

  private:
    std::string Name, Old;
    bool Had = false;
};

class ScopedLocale {
  public:
    explicit ScopedLocale(const char* name) : Old(setlocale(LC_ALL, nullptr)) {
        Ok = setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { setlocale(LC_ALL, Old.c_str()); }
    bool Ok;

  private:
    std::string Old;
};

class ScopedWorkingDir {
  public:
    explicit ScopedWorkingDir(const std::string& dir) : Old(wxGetCwd()) {
        wxSetWorkingDirectory(dir);
    }
    ~ScopedWorkingDir() { wxSetWorkingDirectory(Old); }

  private:
    wxString Old;
};

}  // namespace scratch
