// The package check's findings on payload entries that the copy or the installation fails on,
// which a zip writer produces all the same.
#include "tools/package_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/log.h>

#include <climits>
#include <string>
#include <vector>

#include "testing/scratch.h"
#include "testing/zip_bytes.h"

namespace {

// Puts ordinary and refused entries side by side in one payload and compares what CheckPackage
// says about them with a list built from the same table. The test turns each case into a raw zip
// entry and, where a finding is given, into an expected line; EntryFindings then runs the check on
// the scratch package and keeps the lines about entries. The comparison covers order and count, so
// findings must come in table order, and a case with an empty finding fails the test if it draws
// one.
struct EntryCase {
    std::string name;
    uint32_t mode;
    std::string finding;  // after "data.zip: entry NAME "; empty for none
};

// Refused closes a sentence after "; ", while the next two follow the installed path and a comma.
const char Refused[] = "the installer refuses the payload before it changes anything";
const char Directory[] =
    "where the installation needs a directory of its own; the installation fails on it";
const char Overwritten[] = "where the installer writes a file of its own over it";

// Only the entries' findings count here: the package has no installer, catalogs or checksums.
std::vector<std::string> EntryFindings(const std::string& packageDir) {
    // Silences wxWidgets' log messages until the function returns.
    wxLogNull quiet;
    std::vector<std::string> found;
    for (const wxString& finding : CheckPackage(packageDir, false)) {
        // The prefix stays in the kept text, so the expected lines must carry it too.
        if (finding.StartsWith("data.zip: entry ")) found.push_back(finding.ToStdString());
    }
    return found;
}

TEST(PackageCheck, EntriesTheCopyOrTheInstallationFailsOn) {
    // The two lengths sit on either side of the limit: with NAME_MAX at 255, the first name passes
    // and the second, at 256 bytes, is refused.
    const std::string longest(NAME_MAX, 'x'), tooLong(NAME_MAX + 1, 'y');
    const std::string P = "/usr/lib/telvar";
    // Modes are octal with the file type above the permissions: 0120777 is a symbolic link
    // (0120000) with 0777. The leading number of a name selects the target: 1 gives P itself, 2
    // gives P/de, 4 gives P/build.
    const EntryCase cases[] = {
        {"1/7/0/libcapi20.so.3", 0100755, ""},
        {"1/7/0/libcapi20.so.2", 0120777,
         std::string("is stored as a symbolic link, and the installer installs only regular "
                     "files; ") +
             Refused},
        {"1/1/0/sub", 040755,
         std::string("is stored as a directory, and the installer installs only regular files; ") +
             Refused},
        {"1/1/0/pipe", 010644,
         std::string("is stored as a special file, and the installer installs only regular "
                     "files; ") +
             Refused},
        {"1/1/0/bits-only", 0644, ""},  // a writer that keeps only the permission bits
        {"2/1/0/" + longest, 0100644, ""},
        {"2/1/0/" + tooLong, 0100644,
         std::string("has a file name of 256 bytes, and no file name can have more than 255; ") +
             Refused},
        {"1/1/0/de", 0100644, "is installed at " + P + "/de, " + Directory},
        {"1/1/0/build", 0100644, "is installed at " + P + "/build, " + Directory},
        {"1/1/0/driver", 0100644, "is installed at " + P + "/driver, " + Directory},
        {"1/1/0/backup", 0100644, "is installed at " + P + "/backup, " + Directory},
        {"1/1/0/kernel-backup", 0100644, "is installed at " + P + "/kernel-backup, " + Directory},
        {"1/1/0/.temporary-names", 0100600,
         "is installed at " + P + "/.temporary-names, the installer's record of temporary names; " +
             Refused},
        {"1/1/0/uninstall", 0100755, "is installed at " + P + "/uninstall, " + Overwritten},
        {"1/1/0/telsvc.rc", 0100755, "is installed at " + P + "/telsvc.rc, " + Overwritten},
        {"2/1/0/setup.mo", 0100644, "is installed at " + P + "/de/setup.mo, " + Overwritten},
        {"4/1/0/Makefile", 0100644, "is installed at " + P + "/build/Makefile, " + Overwritten},
        // Names of the product's that a package may ship: only the installer's own are refused.
        {"1/1/0/libcapi20.so", 0100755, ""},
        {"2/1/0/liesmich.txt", 0100644, ""},
        {"4/1/0/Makefile.in", 0100644, ""},
    };
    std::vector<RawZipEntry> entries;
    std::vector<std::string> expected;
    for (const EntryCase& c : cases) {
        entries.push_back(StoredEntry(c.name, "data"));
        // Set after StoredEntry so that the case's mode, type bits included, is what the archive
        // records.
        entries.back().Mode = c.mode;
        if (!c.finding.empty()) expected.push_back("data.zip: entry " + c.name + " " + c.finding);
    }
    ScratchDir scratch;
    scratch.Write("pkg/data.zip", RawZip(entries));
    EXPECT_EQ(EntryFindings(scratch / "pkg"), expected);
}

}  // namespace
