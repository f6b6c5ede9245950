// The installer object: everything one run knows, and the phases that work on it.
#pragma once

#include <wx/arrstr.h>
#include <wx/hashmap.h>
#include <wx/longlong.h>
#include <wx/string.h>

#include <cstdio>
#include <ctime>

#include "core/payload_format.h"
#include "core/run_options.h"

using PlaceholderMap = wxStringToStringHashMap;

// The kernel module build's outcome. A Makefile that could not be written does not stop the
// build (an older one may serve), but the installation then counts as failed.
enum class DriverBuild { Built, BuiltWithoutMakefile, Failed };

class Installer {
  public:
    explicit Installer(::RunOptions options);
    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;

    // User-interface hooks, in this slot order; the console installer overrides them.
    virtual bool UICopyFiles(const wxString& name, int index, int total);
    virtual void ShowError(const wxString& message, const wxString& caption);
    virtual ~Installer();
    virtual int Run(const wxString& oemDir);

    // Phases, in the order the driver calls them.
    bool CheckSystem(const wxString& oemDir);
    bool PreInstall();
    wxLongLong_t PayloadSize() const;
    bool CopyFiles();
    bool PostInstall();
    bool Uninstall();
    bool RemoveProduct();

    // Steps of the post-installation phase.
    DriverBuild BuildDriver();
    void RegisterService();

    void ReloadOemInfo(const wxString& dir);
    wxString ExpandPlaceholders(const wxString& text) const;

    // Log conveniences for the phases.
    void Log(const wxString& message);
    void Log(const wxString& format, const wxString& argument);

    wxString ProductDir;
    wxString OemDir;
    wxString LogPath;
    int Components = 0;
    int KernelSourcesFound = 0;
    int Platform = 0;
    wxArrayString TargetDirs;
    PlaceholderMap PlaceholderTable;
    FILE* LogStream = nullptr;
    ::RunOptions RunOptions;
    wxString KernelRelease;

  protected:
    time_t StartTime = 0;

  private:
    void ReadProductTitle(const wxString& path);
    void OpenLog();
};
