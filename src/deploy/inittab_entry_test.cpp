// Tests of the inittab entry: where it goes, and that every other byte stays.
#include "deploy/inittab_entry.h"

#include <gtest/gtest.h>

#include "testing/scratch.h"

namespace {

// Has no line ending: InsertInittabEntry adds the line feed, so the expected texts add it too.
const char Entry[] = "cp:0123456S:wait:/etc/init.d/telvar";

// The entry goes in at the start of the first matching line, else at the end of the text. In "a\r#
// End of x\r" the lone CR ends the first line, so the offset is 2, and the entry brings its own
// line feed whatever endings surround it. An equal entry already there is not looked for, so a
// second one is added.
TEST(InsertInittabEntry, GoesBeforeTheFirstEndCommentOrAtTheEnd) {
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"end comment", "id:2:initdefault:\n# End of /etc/inittab\n",
         "id:2:initdefault:\n" + std::string(Entry) + "\n# End of /etc/inittab\n"},
        {"lower-case end", "a\n# end of file\nb\n# End of x\n",
         "a\n" + std::string(Entry) + "\n# end of file\nb\n# End of x\n"},
        {"no blank after #", "a\n#End of /etc/inittab\n",
         "a\n#End of /etc/inittab\n" + std::string(Entry) + "\n"},
        {"match inside a line", "a\nx # End of /etc/inittab\n",
         "a\nx # End of /etc/inittab\n" + std::string(Entry) + "\n"},
        {"no end comment", "id:2:initdefault:\n",
         "id:2:initdefault:\n" + std::string(Entry) + "\n"},
        {"existing entry", "cp:0123456S:wait:/etc/init.d/telvar\n# End of it\n",
         "cp:0123456S:wait:/etc/init.d/telvar\n" + std::string(Entry) + "\n# End of it\n"},
        {"empty file", "", std::string(Entry) + "\n"},
        {"last line unended", "id:2:initdefault:\nl6:6:wait:/etc/init.d/rc 6",
         "id:2:initdefault:\nl6:6:wait:/etc/init.d/rc 6\n" + std::string(Entry) + "\n"},
        {"unended end comment", "a\r\n# End of /etc/inittab",
         "a\r\n" + std::string(Entry) + "\n# End of /etc/inittab"},
        {"latin-1 bytes kept",
         "# Gr\xfc\xdf"
         "e\n# End of /etc/inittab\n",
         "# Gr\xfc\xdf"
         "e\n" +
             std::string(Entry) + "\n# End of /etc/inittab\n"},
        {"mixed endings kept", "a\r\nb\n\nc\r\n", "a\r\nb\n\nc\r\n" + std::string(Entry) + "\n"},
        {"lone CR ends a line", "a\r# End of x\r", "a\r" + std::string(Entry) + "\n# End of x\r"},
        {"last line ended by a lone CR", "a\rb\r", "a\rb\r" + std::string(Entry) + "\n"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        // Mode 0600 gives group and others nothing, so a replacement file made with wider default
        // permissions would show in the mode check below.
        std::string path = dir.Write("inittab", c.before, 0600);
        EXPECT_TRUE(InsertInittabEntry(wxString(path), wxString(Entry))) << c.name;
        EXPECT_EQ(ReadFile(path), c.after) << c.name;
        EXPECT_EQ(ModeOf(path), 0600u) << c.name;
    }
}

// Replacing the entry at the link's own path would leave a regular file there and the old text in
// the real one; the checks on link target, text and mode tell the two apart.
TEST(InsertInittabEntry, LinkedInittabIsEditedWhereItLies) {
    ScratchDir dir;
    std::string real = dir.Write("inittab.real", "id:2:initdefault:\n", 0640);
    std::string link = dir / "inittab";
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    EXPECT_TRUE(InsertInittabEntry(wxString(link), wxString(Entry)));
    EXPECT_EQ(LinkTarget(link), real);
    EXPECT_EQ(ReadFile(real), "id:2:initdefault:\n" + std::string(Entry) + "\n");
    EXPECT_EQ(ModeOf(real), 0640u);
}

// The false return comes before anything is written, so a machine without an inittab does not end
// up with one that holds only this entry.
TEST(InsertInittabEntry, MissingFileIsNotCreated) {
    ScratchDir dir;
    EXPECT_FALSE(InsertInittabEntry(wxString(dir / "inittab"), wxString(Entry)));
    EXPECT_FALSE(ExistsEntry(dir / "inittab"));
}

}  // namespace
