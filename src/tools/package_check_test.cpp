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

struct EntryCase {
    std::string name;
    uint32_t mode;
    std::string finding;  // after "data.zip: entry NAME "; empty for none
};

const char TakenBack[] = "the copy fails on it and the installation is taken back";

// Only the entries' findings count here: the package has no installer, catalogs or checksums.
std::vector<std::string> EntryFindings(const std::string& packageDir) {
    wxLogNull quiet;
    std::vector<std::string> found;
    for (const wxString& finding : CheckPackage(packageDir, false)) {
        if (finding.StartsWith("data.zip: entry ")) found.push_back(finding.ToStdString());
    }
    return found;
}

TEST(PackageCheck, EntriesTheCopyOrTheInstallationFailsOn) {
    const std::string longest(NAME_MAX, 'x'), tooLong(NAME_MAX + 1, 'y');
    const EntryCase cases[] = {
        {"1/7/0/libcapi20.so.3", 0100755, ""},
        {"1/7/0/libcapi20.so.2", 0120777,
         std::string("is stored as a symbolic link, and the installer installs only regular "
                     "files; ") +
             TakenBack},
        {"1/1/0/sub", 040755,
         std::string("is stored as a directory, and the installer installs only regular files; ") +
             TakenBack},
        {"1/1/0/pipe", 010644,
         std::string("is stored as a special file, and the installer installs only regular "
                     "files; ") +
             TakenBack},
        {"1/1/0/bits-only", 0644, ""},  // a writer that keeps only the permission bits
        {"2/1/0/" + longest, 0100644, ""},
        {"2/1/0/" + tooLong, 0100644,
         std::string("has a file name of 256 bytes, and no file name can have more than 255; ") +
             TakenBack},
    };
    std::vector<RawZipEntry> entries;
    std::vector<std::string> expected;
    for (const EntryCase& c : cases) {
        entries.push_back(StoredEntry(c.name, "data"));
        entries.back().Mode = c.mode;
        if (!c.finding.empty()) expected.push_back("data.zip: entry " + c.name + " " + c.finding);
    }
    ScratchDir scratch;
    scratch.Write("pkg/data.zip", RawZip(entries));
    EXPECT_EQ(EntryFindings(scratch / "pkg"), expected);
}

}  // namespace
