"""Runs over an earlier installation that differs from the new one in its choices: what the new
run deploys on the system is what its own choices say, and the system's own files stay in place
where the new run has nothing to put there; the final uninstall still puts the system back."""

import fakes

from earlier_installation import P, SYSTEM_FILES, SYSTEMD_UNIT
from payload_zip import GERMAN, log_messages
from test_uninstall import WORK_DIR, assert_as_after_uninstall, install, prepare, uninstall

TOOL_LINKS = ["/usr/bin/telconf", "/usr/bin/telwatch"]


def test_a_reinstallation_without_the_console_tools_links_none(sandbox):
    """The removal before the copy leaves the earlier installation's payload in the product
    directory, its tools among it; declined this time, they are not put on PATH."""
    sb = sandbox
    pkg = prepare(sb)
    install(sb, pkg)
    assert all(sb.is_link(link) for link in TOOL_LINKS)

    r = sb.run([pkg + "/setup", "-s"], env=GERMAN, cwd=WORK_DIR)

    assert r.status == 0, r.stdout + r.stderr
    assert [link for link in TOOL_LINKS if sb.exists(link) or sb.is_link(link)] == []
    uninstall(sb)
    assert_as_after_uninstall(sb)


def test_an_installation_without_the_driver_leaves_the_systems_header_in_place(sandbox):
    """The kernel headers went since the first installation: the next one, forced, installs
    without the driver component, so the package has no header to put in /usr/include. The
    system's own header stays where it is instead of waiting in the backup with nothing in its
    place."""
    sb = sandbox
    pkg = prepare(sb)
    install(sb, pkg)
    sb.remove("/lib/modules/%s/build/include" % fakes.KERNEL_RELEASE)

    r = sb.run([pkg + "/setup", "-s", "-c", "-f"], env=GERMAN, cwd=WORK_DIR)

    assert r.status == 0, r.stdout + r.stderr
    assert "PostInstall finished" in log_messages(sb.log())
    assert not sb.exists(P + "/build")
    header = "/usr/include/capi20.h"
    assert sb.read(header) == SYSTEM_FILES[header][1]
    assert not sb.exists(P + "/backup/include/capi20.h")
    r = sb.run([P + "/uninstall"], env=GERMAN)
    assert r.status == 0, r.stdout + r.stderr
    assert sb.read(header) == SYSTEM_FILES[header][1]
    assert sb.is_file(SYSTEMD_UNIT)
