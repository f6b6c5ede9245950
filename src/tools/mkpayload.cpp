// mkpayload: builds the installer's payload archive "data.zip" from a manifest, writes and checks
// whole package directories, and lists archives.
#include <wx/init.h>
#include <wx/log.h>

#include <clocale>
#include <cstdio>

#include "os/entry_kind.h"
#include "payload/payload_listing.h"
#include "payload/payload_writer.h"
#include "tools/command_line.h"
#include "tools/manifest_report.h"
#include "tools/package_check.h"
#include "tools/package_writer.h"
#include "tools/tool_output.h"

namespace {

// The zero and one returned by ReportPackageCheck pass through as ExitOk and ExitRefused, so these
// values must agree with it.
enum ExitStatus { ExitOk = 0, ExitRefused = 1, ExitUsage = 2 };

int ListArchive(const ToolOptions& options) {
    std::vector<ListedEntry> entries;
    wxString error;
    // The listing is read completely before the first line is printed, so a refused archive leaves
    // standard output empty.
    if (!ReadPayloadListing(options.Archive, entries, error)) {
        Complain(error);
        return ExitRefused;
    }
    Print(stdout, FormatPayloadListing(entries, options.Selection));
    return ExitOk;
}

int BuildArchive(const ToolOptions& options) {
    std::vector<ManifestEntry> entries;
    // One bad line is enough to write no archive. The lines themselves have been reported by then,
    // and this adds only the consequence.
    if (!ReadReportedManifest(options, entries)) {
        Complain(options.Output + " not written");
        return ExitRefused;
    }
    wxString error;
    if (!WritePayload(entries, options.Output, error)) {
        Complain(error);
        return ExitRefused;
    }
    Print(stdout, wxString::Format("mkpayload: wrote %s with %s\n", options.Output,
                                   CountOf(entries.size(), "entry", "entries")));
    return ExitOk;
}

// The package is checked as soon as it is written, so that one command tells what it lacks.
int BuildPackage(const ToolOptions& options) {
    const int status = WritePackage(options);
    // A package that failed to be written is not checked. One that was written can still end in
    // ExitRefused, when the check finds something lacking.
    if (status != ExitOk) return status;
    return ReportPackageCheck(options.PackageDir, options.AllowWorkingDirectory);
}

int Run(const ToolOptions& options) {
    switch (options.Mode) {
        case ToolMode::Help:
            Print(stdout, HelpText);
            return ExitOk;
        case ToolMode::Version:
            Print(stdout, VersionText());
            return ExitOk;
        case ToolMode::List:
            return ListArchive(options);
        case ToolMode::Package:
            return BuildPackage(options);
        case ToolMode::Check:
            return ReportPackageCheck(options.PackageDir, options.AllowWorkingDirectory);
        case ToolMode::Build:
            // Build leaves the switch for the return below it, which also gives the function a
            // result for a value that has no case. A new mode without a case would therefore build
            // an archive.
            break;
    }
    return BuildArchive(options);
}

}  // namespace

int main(int argc, char** argv) {
    UseUtf8FileNames();
    // A C program starts in the "C" locale; this takes over the one from the user's environment.
    std::setlocale(LC_ALL, "");
    // Keeps wxWidgets initialized until main returns, so it has to be created before Run and
    // outlive it.
    wxInitializer toolkit(argc, argv);
    if (!toolkit.IsOk()) return ExitRefused;
    wxLog::DisableTimestamp();
    ToolOptions options;
    wxString usageError;
    if (!ParseCommandLine(argc, argv, options, usageError)) {
        Complain(usageError);
        // Both lines of a usage error go to standard error, while help that was asked for goes to
        // standard output with ExitOk.
        Print(stderr, wxString(UsageHint) + "\n");
        return ExitUsage;
    }
    return Run(options);
}
