/*
 * Checks the text form of byte counts at the edges where unit or rounding changes, and compares
 * the free space reported for existing and missing paths with a direct wxGetDiskSpace query.
 */
#include "system/size_figures.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "testing/scratch.h"

namespace {
// 1022976 is exactly 999 * 1024; one byte more counts as 1000 kB and moves to megabytes. 1025024
// bytes are 1001 kB, and (1001 + 99) / 100 gives 11 tenths, hence 1.1MB.
TEST(FormatSize, KilobytesThenDecimalMegabytesAndGigabytes) {
    const struct {
        wxLongLong_t bytes;
        const wxChar* text;
    } cases[] = {
        {0, wxT("0kB")},
        {1, wxT("1kB")},
        {1024, wxT("1kB")},
        {1025, wxT("2kB")},
        {1022976, wxT("999kB")},
        {1022977, wxT("1.0MB")},
        {1024000, wxT("1.0MB")},
        {1025024, wxT("1.1MB")},
        {123456789, wxT("120.6MB")},
        {1023998976, wxT("1000.0MB")},
        {1023998977, wxT("1.0GB")},
        {1024000000, wxT("1.0GB")},
        {4294967296LL, wxT("4.2GB")},
        {9223372036854775807LL, wxT("9007199254.8GB")},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatSize(c.bytes), c.text) << c.bytes;
}

// A failed query gives -1, which the ASSERT_GT below tells from a real figure.
wxLongLong_t FreeBytes(const wxString& path) {
    wxLongLong free = 0;
    return wxGetDiskSpace(path, nullptr, &free) ? free.GetValue() : -1;
}

TEST(AvailableSpace, MeasuresTheNearestExistingAncestor) {
    ScratchDir scratch;
    const wxString base(scratch.Path());
    // Other work on the machine moves the free space a little between the two queries.
    const wxLongLong_t slack = 256LL * 1024 * 1024;
    wxLongLong_t expected = FreeBytes(base);
    ASSERT_GT(expected, 0);
    EXPECT_NEAR(AvailableSpace(base + wxT("/usr/lib/telvar")), expected, slack);
    EXPECT_NEAR(AvailableSpace(base), expected, slack);
    // On another file system the figure is that file system's.
    if (wxDirExists(wxT("/dev/shm"))) {
        wxLongLong_t shm = FreeBytes(wxT("/dev/shm"));
        EXPECT_NEAR(AvailableSpace(wxT("/dev/shm/no/such/dir")), shm, slack);
    }
}

TEST(AvailableSpace, ZeroWhenNothingOfThePathExists) {
    // The upward walk stops at the last remaining directory and never reaches the root, so the
    // query fails instead of reporting the root's space.
    EXPECT_EQ(AvailableSpace(wxT("/no-such-top-level-dir-for-setup/telvar")), 0);
}
}  // namespace
