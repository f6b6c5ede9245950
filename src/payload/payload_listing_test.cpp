// Tests of mkpayload --list: target paths, selection through the installer's own rule, and the
// listing text.
#include "payload/payload_listing.h"

#include <gtest/gtest.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "payload/payload_writer.h"
#include "testing/scratch.h"

namespace {

// The seconds are even, so zip's two-second time steps hold this moment exactly and the listing
// can show it unrounded.
const time_t SampleTime = wxDateTime(2, wxDateTime::Feb, 2024, 13, 14, 16).GetTicks();

// An archive made by mkpayload's writer, plus one entry from some other zip tool whose name
// lies outside the installer's format.
wxString MakeArchive(const ScratchDir& scratch) {
    // The contents fix the sizes the tests expect: 12, 10, 12 and 1 bytes. The four modes differ
    // so that each row of the listing shows its own.
    scratch.Write("linux.c", "int telmod;\n", 0644, SampleTime);
    scratch.Write("telconf", "#!/bin/sh\n", 0755, SampleTime);
    scratch.Write("telpanel", "#!/bin/sh\n#\n", 0750, SampleTime);
    scratch.Write("here.txt", "x", 0600, SampleTime);
    // Each line gives directory, components, platform and source file, and those become the entry
    // name: "1 4 a telpanel" is stored as 1/4/a/telpanel. The platform digit is hexadecimal.
    const wxString manifest = scratch.Write("payload.manifest",
                                            "4 1 0 linux.c\n"
                                            "1 2 0 telconf\n"
                                            "1 4 a telpanel\n"
                                            "0 7 0 here.txt\n");
    std::vector<ManifestEntry> entries;
    std::vector<ManifestError> errors;
    ReadManifest(manifest, "", entries, errors, true);  // directory 0 shown in the listing too
    EXPECT_TRUE(errors.empty());
    const wxString archive = scratch / "data.zip";
    wxString error;
    EXPECT_TRUE(WritePayload(entries, archive, error)) << error;

    // Append a foreign entry by copying the archive through a zip writer.
    const wxString copy = scratch / "mixed.zip";
    {
        // The block ends the streams' lives before the path is returned, so the copy is closed by
        // the time a caller opens it.
        wxFFileInputStream in(archive);
        wxZipInputStream zipIn(in);
        wxFFileOutputStream out(copy);
        wxZipOutputStream zipOut(out);
        zipOut.CopyArchiveMetaData(zipIn);
        while (wxZipEntry* entry = zipIn.GetNextEntry()) zipOut.CopyEntry(entry, zipIn);
        // This entry is given no mode, which the listing shows as nine dashes, and its name has no
        // leading numbers to parse.
        zipOut.PutNextEntry("README", wxDateTime(SampleTime));
        zipOut.Write("hi", 2);
        zipOut.Close();
    }
    return copy;
}

TEST(PayloadListing, ShowsTargetsAndTheInstallersSelection) {
    ScratchDir scratch;
    std::vector<ListedEntry> entries;
    wxString error;
    ASSERT_TRUE(ReadPayloadListing(MakeArchive(scratch), entries, error)) << error;
    // The checks below index entries 0 to 4, so a different count has to stop the test here.
    // Entries keep manifest order, with README last.
    ASSERT_EQ(entries.size(), 5u);

    EXPECT_EQ(InstallationPath(entries[0]), "/usr/lib/telvar/build/linux.c");
    EXPECT_EQ(InstallationPath(entries[1]), "/usr/lib/telvar/telconf");
    // Relative to the working directory, as the copy writes it.
    EXPECT_EQ(InstallationPath(entries[3]), "here.txt");
    // A name outside the format has neither a target nor a chance of selection, which the last
    // column of the table below repeats for several selections.
    EXPECT_FALSE(entries[4].InFormat);
    EXPECT_EQ(InstallationPath(entries[4]), "");
    EXPECT_EQ(entries[1].Mode, 0755);
    EXPECT_EQ(entries[1].Size, 10);

    // The flags stand in the same order as the entries, one per archive entry, so a new entry in
    // MakeArchive needs a new column here.
    struct Case {
        PayloadSelection selection;
        bool selected[5];
    };
    // An entry needs one component bit in common with the selection, but all of its platform bits.
    // Platform 0 asks for nothing. So telpanel (components 4, platform a) passes for {7, 0xa} and
    // fails for {7, 0x2}, which lacks bit 8. With {6, 0x1}, linux.c drops out because 1 & 6 is 0,
    // while here.txt stays because 7 & 6 is not.
    const Case cases[] = {
        {{7, 0xa}, {true, true, true, true, false}},
        {{7, 0x2}, {true, true, false, true, false}},
        {{6, 0x1}, {false, true, false, true, false}},
        {{1, 0x0}, {true, false, false, true, false}},
    };
    for (const Case& c : cases)
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(IsSelectedBy(entries[i], c.selection), c.selected[i])
                << entries[i].Name << " for components " << c.selection.Components << ", platform "
                << c.selection.Platform;
}

TEST(PayloadListing, TextHasOneAlignedLinePerEntryAndASummary) {
    ScratchDir scratch;
    std::vector<ListedEntry> entries;
    wxString error;
    ASSERT_TRUE(ReadPayloadListing(MakeArchive(scratch), entries, error)) << error;
    // Formatted from the same local time the entries were made with, so the expected text holds in
    // whatever time zone the test runs.
    const wxString time = wxDateTime(SampleTime).Format("%Y-%m-%d %H:%M:%S");
    // Columns are left-aligned, padded to their widest cell and set two spaces apart. README's
    // long "no target" text therefore sets the width of TARGET for the other rows, and a longer
    // name or message shifts the whole table.
    const wxString expected =
        "SELECTED  ENTRY           TARGET                                      "
        "COMPONENTS          PLATFORM     MODE       SIZE  TIME\n"
        "yes       4/1/0/linux.c   /usr/lib/telvar/build/linux.c               "
        "driver              any          rw-r--r--  12    " +
        time +
        "\n"
        "no        1/2/0/telconf   /usr/lib/telvar/telconf                     "
        "console             any          rwxr-xr-x  10    " +
        time +
        "\n"
        "no        1/4/a/telpanel  /usr/lib/telvar/telpanel                    "
        "gui                 x86_64,gtk2  rwxr-x---  12    " +
        time +
        "\n"
        "yes       0/7/0/here.txt  here.txt                                    "
        "driver,console,gui  any          rw-------  1     " +
        time +
        "\n"
        "no        README          (no target: not in the installer's format)  "
        "-                   -            ---------  2     " +
        time +
        "\n"
        "5 entries, 2 selected for components 1 and platform 2\n";
    EXPECT_EQ(FormatPayloadListing(entries, PayloadSelection{1, 2}), expected);

    // Without a selection the SELECTED column goes and the summary loses its second half. The
    // newline before "5 entries" in the check makes the summary a line of its own.
    const wxString plain = FormatPayloadListing(entries, std::nullopt);
    EXPECT_TRUE(plain.StartsWith("ENTRY  ")) << plain;
    EXPECT_TRUE(plain.EndsWith("\n5 entries\n")) << plain;
}

// Names other zip tools can produce: the listing says which ones the installer would select and
// then fail to create, and which ones it never places.
TEST(PayloadListing, FlagsEntriesTheInstallerCannotPlace) {
    ScratchDir scratch;
    const wxString archive = scratch / "foreign.zip";
    {
        wxFFileOutputStream out(archive);
        wxZipOutputStream zip(out);
        // In turn: a directory number the installer does not know, a name that is a directory
        // reference, an empty file name, and one good entry for contrast.
        for (const char* name : {"7/1/0/x", "1/1/0/..", "1/1/0/", "4/1/0/ok.c"}) {
            zip.PutNextEntry(name, wxDateTime(SampleTime));
            zip.Write("x", 1);
        }
        // PutNextEntry takes ownership of the entry, so there is no delete.
        auto* link = new wxZipEntry("1/1/0/lnk", wxDateTime(SampleTime));
        link->SetSystemMadeBy(wxZIP_SYSTEM_UNIX);
        // Unix zip tools keep the file mode in the upper 16 bits. 0120777 is the symbolic link
        // type 0120000 with permissions 0777.
        link->SetExternalAttributes(wxUint32{0120777} << 16);
        zip.PutNextEntry(link);
        // A zip archive stores a symbolic link's target path as the entry's data.
        zip.Write("ok.c", 4);
        zip.Close();
    }
    std::vector<ListedEntry> entries;
    wxString error;
    ASSERT_TRUE(ReadPayloadListing(archive, entries, error)) << error;
    ASSERT_EQ(entries.size(), 5u);
    const PayloadSelection driver{1, 0};
    EXPECT_FALSE(IsSelectedBy(entries[0], driver));
    // Selection goes by the numbers in the name: ".." is selected since its component bit 1
    // matches, though it has no target path. The entry before it fails because of its directory
    // number 7.
    EXPECT_TRUE(IsSelectedBy(entries[1], driver));
    EXPECT_TRUE(IsSelectedBy(entries[3], driver));
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(InstallationPath(entries[i]), "") << entries[i].Name;
    EXPECT_EQ(InstallationPath(entries[3]), "/usr/lib/telvar/build/ok.c");

    const wxString text = FormatPayloadListing(entries, driver);
    // The gaps are part of the check. The longest name, 4/1/0/ok.c, has 10 characters, so targets
    // start after 12 and the 7 characters of 7/1/0/x are followed by five spaces.
    EXPECT_TRUE(text.Contains("7/1/0/x     (no target: unknown directory number)")) << text;
    EXPECT_TRUE(text.Contains("1/1/0/..    (no target: not a file name, the installer refuses it)"))
        << text;
    EXPECT_TRUE(text.Contains("1/1/0/lnk   (no target: a symbolic link, the installer refuses it)"))
        << text;
    // Four counts every entry but 7/1/0/x: the link and the two unusable names are selected even
    // though they have no target.
    EXPECT_TRUE(text.EndsWith("5 entries, 4 selected for components 1 and platform 0\n")) << text;
}

TEST(PayloadListing, RefusesWhatIsNoZipArchive) {
    ScratchDir scratch;
    std::vector<ListedEntry> entries;
    wxString error;
    EXPECT_FALSE(ReadPayloadListing(scratch / "missing.zip", entries, error));
    // A file that cannot be opened is reported with the system's reason, whereas one that opens
    // but holds no zip directory gets the message checked below.
    EXPECT_EQ(error, scratch / "missing.zip" + ": No such file or directory");
    const wxString text = scratch.Write("text.zip", "this is not a zip archive\n");
    EXPECT_FALSE(ReadPayloadListing(text, entries, error));
    EXPECT_EQ(error, text + " is not a readable zip archive");
}

}  // namespace
