// mkpayload: builds the installer's payload archive "data.zip" from a manifest, or lists one.
#include <wx/cmdline.h>
#include <wx/init.h>
#include <wx/log.h>

#include <clocale>
#include <cstdio>
#include <optional>

#include "core/installation_layout.h"
#include "core/payload_format.h"
#include "payload/manifest.h"
#include "payload/payload_listing.h"
#include "payload/payload_writer.h"

namespace {

enum ExitStatus { ExitOk = 0, ExitRefused = 1, ExitUsage = 2 };

const wxCmdLineEntryDesc CommandLine[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "show this help", wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_OPTION, "o", "output", "archive to write (default data.zip)", wxCMD_LINE_VAL_STRING,
     0},
    {wxCMD_LINE_OPTION, nullptr, "root",
     "directory that relative sources are taken from (default: the manifest's directory)",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, nullptr, "list", "list the archive ARCHIVE instead of building one",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "components", "with --list: component bits, hexadecimal",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "platform", "with --list: platform bits, hexadecimal",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "MANIFEST | ARCHIVE", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

// Byte output throughout: standard error also carries the toolkit's own byte-oriented log.
void Print(FILE* stream, const wxString& text) {
    wxScopedCharBuffer bytes = text.mb_str(wxConvLibc);
    if (!bytes.data() || (bytes.length() == 0 && !text.empty())) bytes = text.utf8_str();
    fputs(bytes.data(), stream);
}

int UsageError(const wxString& message) {
    Print(stderr, "mkpayload: " + message + " (see mkpayload --help)\n");
    return ExitUsage;
}

bool ParseBits(const wxString& text, int& bits) {
    unsigned long value;
    if (text.empty() || !text.ToULong(&value, 16) || value > 0xff) return false;
    bits = static_cast<int>(value);
    return true;
}

int ListArchive(const wxCmdLineParser& parser) {
    if (parser.Found("o") || parser.Found("root"))
        return UsageError("-o and --root build an archive; they do not go with --list");
    std::optional<PayloadSelection> selection;
    wxString components, platform;
    const bool hasComponents = parser.Found("components", &components);
    const bool hasPlatform = parser.Found("platform", &platform);
    if (hasComponents || hasPlatform) {
        selection = PayloadSelection{AllComponents, 0};  // no platform property
        if (hasComponents && !ParseBits(components, selection->Components))
            return UsageError("--components takes hexadecimal bits, not '" + components + "'");
        if (hasPlatform && !ParseBits(platform, selection->Platform))
            return UsageError("--platform takes hexadecimal bits, not '" + platform + "'");
    }
    std::vector<ListedEntry> entries;
    wxString error;
    if (!ReadPayloadListing(parser.GetParam(0), entries, error)) {
        Print(stderr, "mkpayload: " + error + "\n");
        return ExitRefused;
    }
    Print(stdout, FormatPayloadListing(entries, selection));
    return ExitOk;
}

int BuildArchive(const wxCmdLineParser& parser) {
    if (parser.Found("components") || parser.Found("platform"))
        return UsageError("--components and --platform go with --list");
    const wxString manifest = parser.GetParam(0);
    wxString output = PayloadFileName, root;
    parser.Found("o", &output);
    parser.Found("root", &root);
    std::vector<ManifestEntry> entries;
    std::vector<ManifestError> errors;
    ReadManifest(manifest, root, entries, errors);
    for (const ManifestError& error : errors) {
        const wxString where = error.Line > 0 ? wxString::Format("%s:%d", manifest, error.Line)
                                              : wxString("mkpayload");
        Print(stderr, where + ": " + error.Message + "\n");
    }
    if (!errors.empty()) {
        Print(stderr, "mkpayload: " + output + " not written\n");
        return ExitRefused;
    }
    wxString error;
    if (!WritePayload(entries, output, error)) {
        Print(stderr, manifest + ": " + error + "; " + output + " not written\n");
        return ExitRefused;
    }
    Print(stdout,
          wxString::Format("mkpayload: wrote %s with %zu entries\n", output, entries.size()));
    return ExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    wxInitializer toolkit(argc, argv);
    if (!toolkit.IsOk()) return ExitRefused;
    wxLog::DisableTimestamp();
    wxCmdLineParser parser(CommandLine, argc, argv);
    parser.SetLogo(
        "Builds the installer's payload archive from a manifest, or lists an archive.\n"
        "  mkpayload [-o OUTPUT] [--root DIR] MANIFEST\n"
        "  mkpayload --list ARCHIVE [--components BITS] [--platform BITS]\n"
        "Manifest lines: DIR COMPONENTS PLATFORM SOURCE [NAME]; see setup(8).\n");
    switch (parser.Parse()) {
        case -1:
            return ExitOk;  // help shown
        case 0:
            break;
        default:
            return ExitUsage;
    }
    return parser.Found("list") ? ListArchive(parser) : BuildArchive(parser);
}
