// The payload format's numbers, their names, and the target directories they stand for.
#include "core/payload_format.h"

#include "core/installation_layout.h"

const FormatBit ComponentBitNames[3] = {
    {ComponentDriver, "driver", "driver"},
    {ComponentConsoleTools, "console", "console tools"},
    {ComponentGuiTools, "gui", "GUI tools"},
};

const FormatBit PlatformBitNames[4] = {
    {PlatformI386, "i386", "i386"},
    {PlatformX86_64, "x86_64", "x86_64"},
    {PlatformGtk1, "gtk1", "GTK 1.2"},
    {PlatformGtk2, "gtk2", "GTK 2"},
};

const char* const TargetDirDescriptions[TargetDirCount] = {"working directory", "product directory",
                                                           "de", "en", "build"};

wxString DescribeTargetDirs() {
    wxString text;
    for (int number = 0; number < TargetDirCount; ++number) {
        if (!text.empty()) text += ", ";
        text += wxString::Format("%d %s", number, TargetDirDescriptions[number]);
    }
    return text;
}

wxArrayString PayloadTargetDirs(const wxString& productDir) {
    wxArrayString dirs;
    dirs.push_back(wxString());
    dirs.push_back(productDir);
    for (const wxChar* language : CatalogLanguages)
        dirs.push_back(productDir + wxT("/") + language);
    dirs.push_back(productDir + BuildDirEntry);
    return dirs;
}
