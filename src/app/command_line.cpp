// Reading the command line into the run options word.
#include "app/command_line.h"

#include <wx/cmdline.h>

#include "os/entry_kind.h"

// The file name alone: a package unpacked below a directory that happens to hold the word must not
// take the installation away.
bool IsUninstallName(const wxString& programName) {
    return programName.AfterLast(wxT('/')).Matches(wxT("*uninstall*"));
}

CommandLine ParseCommandLine(int argc, wxChar** argv) {
    CommandLine result;
    result.Options = RunOptions();
    result.Options.Install = IsUninstallName(argc > 0 ? wxString(argv[0]) : wxString()) ? 0 : 1;

    wxCmdLineParser parser;
    parser.SetCmdLine(argc, argv);
    parser.AddOption(wxT("r"), wxEmptyString, wxEmptyString, wxCMD_LINE_VAL_STRING, 0);
    parser.AddOption(wxT("p"), wxEmptyString, wxEmptyString, wxCMD_LINE_VAL_STRING, 0);
    parser.AddSwitch(wxT("s"), wxT("silent"), wxEmptyString, 0);
    parser.AddSwitch(wxT("q"), wxT("quiet"), wxEmptyString, 0);
    parser.AddSwitch(wxT("f"), wxT("force"), wxEmptyString, 0);
    parser.AddSwitch(wxT("g"), wxT("gui"), wxEmptyString, 0);
    parser.AddSwitch(wxT("c"), wxT("console"), wxEmptyString, 0);

    // A malformed command line has been reported by the parser; the run goes on regardless.
    if (parser.Parse(true) != 0) return result;

    parser.Found(wxT("r"), &result.OemDir);
    parser.Found(wxT("p"), &result.SourceArg);
    result.Options.Force = parser.Found(wxT("f"));
    result.Options.Gui = parser.Found(wxT("g"));
    result.Options.Console = parser.Found(wxT("c"));
    if (parser.Found(wxT("q")))
        result.Options.Level = Quiet;
    else if (parser.Found(wxT("s")))
        result.Options.Level = Silent;
    else
        result.Options.Level = Interactive;
    return result;
}

FileNameArguments::FileNameArguments(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        const std::optional<wxString> path = PathFromBytes(argv[i]);
        if (!path && !FirstUndecodable) FirstUndecodable = argv[i];
        Texts.push_back(path.value_or(wxString(argv[i], *wxConvFileName)).ToStdWstring());
    }
    for (std::wstring& text : Texts) Pointers.push_back(text.data());
    Pointers.push_back(nullptr);
}
