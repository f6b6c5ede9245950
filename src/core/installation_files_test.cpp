// Telling the installation's files at shared names from look-alikes, in a scratch directory.
#include "core/installation_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testing/scratch.h"

namespace {

const char Product[] = "/usr/lib/telvar";
const std::string Guard = "[ -x /usr/lib/telvar/telmod-build ] || exit 0";

void Link(const std::string& target, const std::string& link) {
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
}

// A hook is the product's only as a regular file of its own that holds the guard line naming
// this product directory.
TEST(IsKernelHookOf, OnlyAFileWithTheProductsGuardLine) {
    ScratchDir dir;
    const std::string hook = "#! /bin/sh\n# comment\n" + Guard +
                             "\n/usr/lib/telvar/telmod-build "
                             "build \"$1\" || :\nexit 0\n";
    const std::string real = dir.Write("real-hook", hook, 0755);
    Link(real, dir / "link-to-hook");
    ASSERT_EQ(mkdir((dir / "a-directory").c_str(), 0755), 0);
    const struct {
        std::string path;
        bool product;
    } cases[] = {
        {real, true},
        {dir.Write("last-line", "#! /bin/sh\n" + Guard), true},
        {dir.Write("crlf", "#! /bin/sh\r\n" + Guard + "\r\n"), true},
        {dir.Write("foreign", "#!/bin/sh\n# someone else's hook\n"), false},
        {dir.Write("other-product", "#! /bin/sh\n[ -x /opt/telvar/telmod-build ] || exit 0\n"),
         false},
        {dir.Write("in-a-line", "#! /bin/sh\n# " + Guard + "\n"), false},
        {dir.Write("trailing-blank", "#! /bin/sh\n" + Guard + " \n"), false},
        {dir.Write("too-big", Guard + "\n" + std::string(64 * 1024, '#')), false},
        {dir / "link-to-hook", false},
        {dir / "a-directory", false},
        {dir / "missing", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsKernelHookOf(wxString(c.path), Product), c.product) << c.path;
    }
}

// An init script is the product's when it runs the product's service control script as the
// installation's init script does, or stops the product's tool as the control script does, or
// is a link into the product directory; the rules file when it holds the installation's first
// rule, as a file of its own; the unit when it starts the service through the control script.
TEST(IsServiceScriptOf, OnlyScriptsThatDriveTheProductsFiles) {
    ScratchDir dir;
    const std::string start = "\tYN) /usr/lib/telvar/telsvc.rc start;;";
    const std::string stop = "\tstop)  /usr/lib/telvar/telctl -u -q";
    const std::string script =
        dir.Write("init-script", "#! /bin/sh\ncase x in\n" + start + "\nesac\n");
    Link(script, dir / "link-to-script");
    const struct {
        std::string path;
        bool product;
    } cases[] = {
        {script, true},
        {dir.Write("control-script", "#! /bin/sh\ncase \"$1\" in\n" + stop + "\nesac\n"), true},
        {dir.Write("administrators", "#! /bin/sh\n/usr/lib/telvar/telsvc.rc \"$1\"\n"), false},
        {dir.Write("other-product", "\tYN) /opt/telvar/telsvc.rc start;;\n"), false},
        {dir.Write("empty", ""), false},
        {dir / "link-to-script", false},
        {dir / "link-into-product", true},
        {dir / "missing", false},
    };
    Link("/usr/lib/telvar/telsvc.rc", dir / "link-into-product");
    for (const auto& c : cases) {
        EXPECT_EQ(IsServiceScriptOf(wxString(c.path), Product), c.product) << c.path;
    }
    const std::string rule =
        "KERNEL==\"capi\",    NAME=\"capi20\", GROUP=\"uucp\", MODE=\"0660\"\n";
    EXPECT_TRUE(IsInstalledUdevRules(wxString(dir.Write("rules", rule + "# added\n"))));
    EXPECT_FALSE(
        IsInstalledUdevRules(wxString(dir.Write("theirs", "KERNEL==\"capi\", MODE=\"0666\"\n"))));
    Link(dir / "rules", dir / "link-to-rules");
    EXPECT_FALSE(IsInstalledUdevRules(wxString(dir / "link-to-rules")));
    const std::string unit = "[Service]\nExecStart=/usr/lib/telvar/telsvc.rc start\n";
    EXPECT_TRUE(IsSystemdUnitOf(wxString(dir.Write("unit", unit)), Product));
    EXPECT_FALSE(IsSystemdUnitOf(
        wxString(dir.Write("their-unit", "[Service]\nExecStart=/usr/sbin/capid\n")), Product));
}

}  // namespace
