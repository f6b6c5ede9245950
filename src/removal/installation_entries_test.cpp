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

}  // namespace
