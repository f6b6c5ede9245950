// Telling the installation's entries from look-alikes, in a scratch directory.
#include "removal/installation_entries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/log.h>

#include <ctime>
#include <string>

#include "testing/scratch.h"

namespace {

const char Product[] = "/usr/lib/telvar";
const std::string Guard = "[ -x /usr/lib/telvar/telmod-build ] || exit 0";

void Link(const std::string& target, const std::string& link) {
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
}

// Links the registration, update-rc.d, insserv and earlier installations made lead to an init
// script of the product; any other link, or a file of the administrator's, is not the service's.
TEST(IsServiceLink, OnlyLinksToTheProductsInitScripts) {
    ScratchDir dir;
    const struct {
        const char* target;
        bool service;
    } links[] = {
        {"/etc/init.d/telvar", true},
        {"/etc/rc.d/telvar", true},
        {"/etc/init.d/telsvc.rc", true},
        {"/etc/rc.d/telsvc.rc", true},
        {"../init.d/telvar", true},
        {"../init.d/telsvc.rc", true},
        {"telvar", true},
        {"/srv/other-script", false},
        {"/etc/init.d/other", false},
        {"/usr/local/etc/init.d/telvar", false},
        {"../init.d/telvar2", false},
        {"../init.d/telvar/", false},
        {"../init.d/xtelvar", false},
        {"/etc/init.d/../init.d/telvar", false},
    };
    int n = 0;
    for (const auto& c : links) {
        const std::string link = dir / ("S19telvar-" + std::to_string(n++));
        Link(c.target, link);
        EXPECT_EQ(IsServiceLink(wxString(link)), c.service) << c.target;
    }
    EXPECT_FALSE(
        IsServiceLink(wxString(dir.Write("S19telvar", "#!/bin/sh\n/etc/init.d/telvar\n"))));
    EXPECT_FALSE(IsServiceLink(wxString(dir / "missing")));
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

// A header is the installation's copy only while it has the bytes of the build directory's
// header of its name, and is a file of its own.
TEST(IsInstalledHeader, OnlyACopyOfTheBuildDirectorysHeader) {
    ScratchDir product;
    ScratchDir system;
    const std::string source = product.Write("build/capi20.h", "/* the product's capi20.h */\n");
    product.Write("build/capiutils.h", "/* the product's capiutils.h */\n");
    Link(source, system / "linked.h");
    const struct {
        std::string path;
        bool installed;
    } cases[] = {
        {system.Write("capi20.h", "/* the product's capi20.h */\n", 0600), true},
        {system.Write("capiutils.h", "/* the system's capiutils.h, updated */\n"), false},
        {system.Write("capi-only-here.h", "/* the product's capi20.h */\n"), false},
        {system / "linked.h", false},
        {system / "capi-missing.h", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsInstalledHeader(c.path, wxString(product.Path())), c.installed) << c.path;
    }

    // A build directory reached through a link proves nothing.
    ScratchDir linkedProduct;
    Link(product / "build", linkedProduct / "build");
    EXPECT_FALSE(IsInstalledHeader(system / "capi20.h", wxString(linkedProduct.Path())));
}

// An entry at one of the installation's names goes only when it is the installation's; what
// stays of the installation's is left over, what somebody else made is only named in the log.
TEST(Leftovers, RemovesWhatTheInstallationMadeAndLogsTheRest) {
    wxLogNull quiet;
    ScratchDir dir;
    const std::string logPath = dir / "setup.log";
    const std::string ours = dir.Write("ours", "made");
    const std::string theirs = dir.Write("theirs", "kept");
    const std::string stuck = dir / "stuck";
    ASSERT_EQ(mkdir(stuck.c_str(), 0755), 0);
    const std::string inside = dir.Write("stuck/entry", "x");
    const auto made = [&](const wxString& path) { return path != wxString(theirs); };
    bool none = false;
    {
        SetupLog log(logPath, time(nullptr));
        ASSERT_TRUE(log.IsOpen());
        Leftovers leftovers(log);
        leftovers.RemoveIfMade(wxString(dir / "missing"), made);
        leftovers.RemoveIfMade(wxString(ours), made);
        leftovers.RemoveIfMade(wxString(theirs), made);
        EXPECT_TRUE(leftovers.None());
        leftovers.RemoveIfMade(wxString(stuck), made);  // a directory: a file removal fails
        leftovers.Note(true, wxT("/gone"));
        leftovers.NoteFailure(wxT("the service entry from /etc/inittab"));
        none = leftovers.None();
    }
    EXPECT_FALSE(none);
    EXPECT_FALSE(ExistsEntry(ours));
    EXPECT_EQ(ReadFile(theirs), "kept");
    EXPECT_EQ(ReadFile(inside), "x");
    std::string logged = ReadFile(logPath);
    logged = logged.substr(logged.find('\n') + 1);
    std::string messages;
    for (size_t at = 0; at < logged.size();) {
        const size_t end = logged.find('\n', at);
        const std::string line = logged.substr(at, end - at);
        messages += line.substr(line.find(": ") + 2) + "\n";
        at = end + 1;
    }
    EXPECT_EQ(messages, "Left " + theirs + ", which the installation did not make\n" +
                            "Couldn't remove " + stuck + "\n" +
                            "Couldn't remove the service entry from /etc/inittab\n");
}

// An init script is the product's when it runs the product's service control script as the
// installation's init script does, or stops the product's tool as the control script does, or
// is a link into the product directory; the rules file when it holds the installation's first
// rule, as a file of its own.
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
}

}  // namespace
