// Reading mkpayload's command line with the C library's long-option parser, so that every
// mistake gets one line in mkpayload's own words.
#include "tools/command_line.h"

#include <getopt.h>

#include <optional>
#include <vector>

#include "core/payload_format.h"
#include "os/entry_kind.h"
#include "payload/bit_ranges.h"
#include "version.h"

// Turns the argument vector into a ToolOptions, or into one message about the first mistake found.
// The getopt_long loop in ParseCommandLine hands each option to TakeOption, which stores its value
// and, through ChooseMode, settles the mode; what the parser leaves over becomes the operands.
// Only then do CheckOptionsFitMode and TakeOperands judge the line as a whole, because a mode
// option may stand after the options that depend on it. Help and version leave the loop at once
// and skip both checks.
const char HelpText[] =
    "Usage: mkpayload [OPTION]... MANIFEST\n"
    "  or:  mkpayload --package DIR --manifest MANIFEST --title TITLE [OPTION]...\n"
    "  or:  mkpayload --check DIR\n"
    "  or:  mkpayload --list ARCHIVE [--components BITS] [--platform BITS]\n"
    "Builds the Telvar installer's payload archive data.zip from a manifest, writes a whole\n"
    "package directory, checks a package directory before it ships, or lists an archive.\n"
    "\n"
    "  -o, --output=FILE       archive to write (default data.zip)\n"
    "      --root=DIR          take relative sources from DIR (default: the manifest's "
    "directory)\n"
    "      --allow-working-directory\n"
    "                          accept entries for directory 0, the installer's working "
    "directory\n"
    "      --package=DIR       write DIR: setup, de/setup.mo, en/setup.mo, oeminfo.dat,\n"
    "                          data.zip and SHA256SUMS; then check it as --check does\n"
    "      --manifest=FILE     with --package: the payload's manifest\n"
    "      --title=TITLE       with --package: the product title written to oeminfo.dat\n"
    "      --check=DIR         report what a package directory lacks for each platform and\n"
    "                          component choice; exit status 1 when anything\n"
    "      --list              list the entries of ARCHIVE and their targets\n"
    "      --components=BITS   with --list: the chosen components, hexadecimal\n"
    "      --platform=BITS     with --list: the system's platform bits, hexadecimal\n"
    "  -h, --help              show this help and exit\n"
    "      --version           show the version and exit\n"
    "\n"
    "Manifest lines: DIR COMPONENTS PLATFORM SOURCE [NAME]; see mkpayload(1).\n"
    "Exit status: 0 done, 1 refused or problems found, 2 wrong command line.\n";

const char UsageHint[] = "Try 'mkpayload --help' for more information.";

wxString VersionText() {
    return wxString("mkpayload") + SETUP_VERSION_SUFFIX + "\n";
}

namespace {

// These are the values getopt_long returns. Options with a short form use their letter; the
// long-only ones start at 256, above every character, so they cannot collide with a letter or with
// the parser's '?' and ':' results.
enum OptionId {
    OptHelp = 'h',
    OptOutput = 'o',
    OptRoot = 256,
    OptAllowWorkingDirectory,
    OptPackage,
    OptManifest,
    OptTitle,
    OptCheck,
    OptList,
    OptComponents,
    OptPlatform,
    OptVersion,
};

const option LongOptions[] = {
    {"help", no_argument, nullptr, OptHelp},
    {"version", no_argument, nullptr, OptVersion},
    {"output", required_argument, nullptr, OptOutput},
    {"root", required_argument, nullptr, OptRoot},
    {"allow-working-directory", no_argument, nullptr, OptAllowWorkingDirectory},
    {"package", required_argument, nullptr, OptPackage},
    {"manifest", required_argument, nullptr, OptManifest},
    {"title", required_argument, nullptr, OptTitle},
    {"check", required_argument, nullptr, OptCheck},
    {"list", no_argument, nullptr, OptList},
    {"components", required_argument, nullptr, OptComponents},
    {"platform", required_argument, nullptr, OptPlatform},
    {nullptr, 0, nullptr, 0},
};
// The leading colon makes the parser return ':' for a missing argument instead of '?', which
// OptionError relies on to tell the two mistakes apart.
const char ShortOptions[] = ":ho:";

// Which modes an option belongs to, and the mode it belongs to for a message.
struct OptionUse {
    int Id;
    const char* Name;
    unsigned Modes;
    // Completes the message "... goes with ... only", used when no mode option was given.
    const char* Home;
};
// One bit per mode, so that an option can belong to several: InBuild | InPackage | InCheck is 13,
// and 13 & InList is 0, which refuses that option with --list.
constexpr unsigned InBuild = 1, InList = 2, InPackage = 4, InCheck = 8;
// The options that choose a mode are absent here, since ChooseMode settles conflicts between them.
const OptionUse OptionUses[] = {
    {OptOutput, "-o", InBuild, "building an archive"},
    {OptRoot, "--root", InBuild | InPackage, "building an archive or --package"},
    {OptAllowWorkingDirectory, "--allow-working-directory", InBuild | InPackage | InCheck,
     "building an archive, --package or --check"},
    {OptManifest, "--manifest", InPackage, "--package"},
    {OptTitle, "--title", InPackage, "--package"},
    {OptComponents, "--components", InList, "--list"},
    {OptPlatform, "--platform", InList, "--list"},
};

struct ModeName {
    ToolMode Mode;
    unsigned Bit;
    const char* Name;
};
const ModeName ModeNames[] = {
    {ToolMode::Build, InBuild, "building an archive"},
    {ToolMode::List, InList, "--list"},
    {ToolMode::Package, InPackage, "--package"},
    {ToolMode::Check, InCheck, "--check"},
};

const ModeName& ModeNameOf(ToolMode mode) {
    for (const ModeName& name : ModeNames)
        if (name.Mode == mode) return name;
    // Help and Version have no entry, but ParseCommandLine returns before a name is wanted for
    // them.
    return ModeNames[0];
}

// Arguments (paths and the title) are UTF-8, as file names are: bytes that are not would decode
// to nothing, and an empty root or package names another directory.
std::optional<wxString> Decoded(const char* text) {
    return PathFromBytes(text);
}

// An argument as a message shows it.
wxString Argument(const char* text) {
    // Bytes that are not UTF-8 are shown one character each, so the message still has something to
    // point at.
    return Decoded(text).value_or(wxString::From8BitData(text));
}

// The option as the user wrote it, for a message about it.
wxString Offending(char** argv) {
    const wxString written = Argument(argv[optind - 1]);
    // The upper bound keeps out the ids of long-only options, which are no characters to print.
    if (!written.StartsWith("--") && optopt > 0 && optopt < 256)
        return wxString::Format("-%c", optopt);
    return written.BeforeFirst('=');
}

// The parser leaves optopt 0 for an unknown long option, and sets it for a known one that was
// given an argument it does not take.
wxString OptionError(int result, char** argv) {
    const wxString option = Offending(argv);
    // Tested first, because a known long option lacking its argument also has optopt set and would
    // otherwise be reported as taking none.
    if (result == ':') return wxString::Format("option '%s' needs an argument", option);
    if (option.StartsWith("--") && optopt != 0)
        return wxString::Format("option '%s' takes no argument", option);
    return wxString::Format("unknown option '%s'", option);
}

// Build doubles as "no mode option yet", so the first mode option is accepted, and so is a repeat
// of the same one. After --list, --check gives "--list and --check do not go together" and the
// mode stays List.
bool ChooseMode(ToolOptions& options, ToolMode mode, wxString& error) {
    if (options.Mode != ToolMode::Build && options.Mode != mode) {
        error = wxString::Format("%s and %s do not go together", ModeNameOf(options.Mode).Name,
                                 ModeNameOf(mode).Name);
        return false;
    }
    options.Mode = mode;
    return true;
}

// Shared by both bit options; fault returns the reason a value is refused, or an empty string to
// accept it. On failure bits keeps its former value.
bool ParseSelectionBits(const char* option, const wxString& text, const char* kind,
                        wxString (*fault)(long), int& bits, wxString& error) {
    long value;
    if (!ReadWholeHexNumber(text, value)) {
        error = wxString::Format("%s takes hexadecimal bits, not '%s'", option, text);
        return false;
    }
    const wxString why = fault(value);
    if (!why.empty()) {
        error = wxString::Format("%s: %s bits '%s' %s", option, kind, text, why);
        return false;
    }
    // Narrowed only after fault has judged the full long, so a large number is not cut down before
    // its check.
    bits = static_cast<int>(value);
    return true;
}

// One option with its argument; seen collects the options given, for the mode check after.
bool TakeOption(int id, const wxString& value, ToolOptions& options, std::vector<int>& seen,
                wxString& error) {
    seen.push_back(id);
    switch (id) {
        case OptOutput:
            options.Output = value;
            return true;
        case OptRoot:
            options.Root = value;
            return true;
        case OptAllowWorkingDirectory:
            options.AllowWorkingDirectory = true;
            return true;
        case OptManifest:
            options.Manifest = value;
            return true;
        case OptTitle:
            options.Title = value;
            return true;
        case OptPackage:
            options.PackageDir = value;
            return ChooseMode(options, ToolMode::Package, error);
        case OptCheck:
            options.PackageDir = value;
            return ChooseMode(options, ToolMode::Check, error);
        case OptList:
            return ChooseMode(options, ToolMode::List, error);
        case OptComponents:
        case OptPlatform: {
            // Whichever of the two options comes first creates the selection; the second must not
            // reset it. With --platform alone, the components stay AllComponents.
            if (!options.Selection) options.Selection = PayloadSelection{AllComponents, 0};
            return id == OptComponents
                       ? ParseSelectionBits("--components", value, "component", ComponentBitsFault,
                                            options.Selection->Components, error)
                       : ParseSelectionBits("--platform", value, "platform", PlatformBitsFault,
                                            options.Selection->Platform, error);
        }
    }
    return true;
}

bool CheckOptionsFitMode(const ToolOptions& options, const std::vector<int>& seen,
                         wxString& error) {
    const ModeName& mode = ModeNameOf(options.Mode);
    for (int id : seen) {
        for (const OptionUse& use : OptionUses) {
            // For "-o x --check d" the bits are 1 & 8 = 0, so the option is refused.
            if (use.Id != id || (use.Modes & mode.Bit)) continue;
            // When building, the user wrote no mode option to blame, so the message names where
            // the option belongs instead.
            error = options.Mode == ToolMode::Build
                        ? wxString::Format("%s goes with %s only", use.Name, use.Home)
                        : wxString::Format("%s does not go with %s", use.Name, mode.Name);
            return false;
        }
    }
    return true;
}

bool TakeOperands(const std::vector<wxString>& operands, ToolOptions& options, wxString& error) {
    const bool wantsOne = options.Mode == ToolMode::Build || options.Mode == ToolMode::List;
    const size_t wanted = wantsOne ? 1 : 0;
    if (operands.size() > wanted) {
        // Indexing by wanted gives the first surplus operand: the second one when building or
        // listing, the first one otherwise.
        error = wxString::Format("unexpected argument '%s'", operands[wanted]);
        return false;
    }
    if (operands.size() < wanted) {
        error = options.Mode == ToolMode::List ? "--list needs an ARCHIVE" : "no MANIFEST given";
        return false;
    }
    // A --manifest option cannot be overwritten here, since CheckOptionsFitMode has already
    // refused it in this mode.
    if (options.Mode == ToolMode::Build) options.Manifest = operands[0];
    if (options.Mode == ToolMode::List) options.Archive = operands[0];
    // Testing for emptiness treats "--manifest=" like a missing option; the same holds for the
    // title.
    if (options.Mode == ToolMode::Package && options.Manifest.empty())
        error = "--package needs --manifest MANIFEST";
    else if (options.Mode == ToolMode::Package && options.Title.empty())
        error = "--package needs --title TITLE";
    // The message itself is the verdict, so error must arrive empty. ParseCommandLine does not
    // clear it, and leftover text would make a good command line fail.
    return error.empty();
}

}  // namespace

bool ParseCommandLine(int argc, char** argv, ToolOptions& options, wxString& usageError) {
    options = ToolOptions();
    // Silences the parser's own messages, leaving the wording to OptionError.
    opterr = 0;
    // Zero makes the GNU parser start afresh, so the function can be called more than once in a
    // process.
    optind = 0;
    std::vector<int> seen;
    for (int id; (id = getopt_long(argc, argv, ShortOptions, LongOptions, nullptr)) != -1;) {
        if (id == '?' || id == ':') {
            usageError = OptionError(id, argv);
            return false;
        }
        // As in other command-line tools, help and version answer at once, whatever follows.
        if (id == OptHelp || id == OptVersion) {
            options.Mode = id == OptHelp ? ToolMode::Help : ToolMode::Version;
            return true;
        }
        // An option without an argument gets an empty string, which passes the test below; only a
        // failed decoding leaves value unset.
        const std::optional<wxString> value = optarg ? Decoded(optarg) : wxString();
        if (!value) {
            usageError = wxString::Format("the argument of '%s' is not UTF-8", Offending(argv));
            return false;
        }
        if (!TakeOption(id, *value, options, seen, usageError)) return false;
    }
    std::vector<wxString> operands;
    // The GNU parser moves operands behind the options as it scans, so "m -o x" still leaves m
    // here, unless POSIXLY_CORRECT is set.
    for (int index = optind; index < argc; ++index) {
        const std::optional<wxString> operand = Decoded(argv[index]);
        if (!operand) {
            usageError = wxString::Format("'%s' is not UTF-8", Argument(argv[index]));
            return false;
        }
        operands.push_back(*operand);
    }
    // The option check goes first, so "--title T" alone is told that --title goes with --package
    // only, not that a MANIFEST is lacking.
    return CheckOptionsFitMode(options, seen, usageError) &&
           TakeOperands(operands, options, usageError);
}
