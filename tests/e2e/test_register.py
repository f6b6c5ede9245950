"""Service registration end to end: the route the machine offers (systemd, insserv, update-rc.d,
rc links, inittab), the start through the service control script, and Debian's real tools
accepting what the installer generated."""

import re

import pytest

from deploy_support import (KERNEL_RELEASE, PRODUCT, calls, exec_results, expected_text, install,
                            log_entries, prepare)

UNIT = "/etc/systemd/system/telvar.service"
INIT_SCRIPT = "/etc/init.d/telvar"
START = (PRODUCT + "/telsvc.rc start", 0)
REAL_INSSERV = "/var/cache/telvar-tests/insserv"
RC_LINKS = {"rc0.d": "K21telvar", "rc1.d": "K21telvar", "rc4.d": "K21telvar", "rc6.d": "K21telvar",
            "rc2.d": "S19telvar", "rc3.d": "S19telvar", "rc5.d": "S19telvar"}

UNIT_TEXT = expected_text("telvar.service")
STARTED = re.compile(r".* has been completely installed and started")
NOT_STARTED = re.compile(r".* has been installed, but not started\.\n"
                         r"For more information, see the file /root/setup\.log\.\n")
INIT_SCRIPT_TEXT = expected_text("telvar.init")


def sysv_machine(sb, insserv=0, update_rc_d=0, rc_dirs=True, inittab=None):
    """A machine without systemd; the registration tools answer with the given exit codes."""
    if sb.exists("/etc/systemd/system"):
        sb.remove("/etc/systemd/system")
    sb.makedirs("/etc/init.d")
    sb.fake("insserv", exit=insserv)
    sb.fake("update-rc.d", exit=update_rc_d)
    for level in "0123456":
        directory = "/etc/rc%s.d" % level
        if rc_dirs:
            sb.makedirs(directory)
        elif sb.exists(directory):
            sb.remove(directory)
    if inittab is not None:
        sb.write("/etc/inittab", inittab)
    elif sb.exists("/etc/inittab"):
        sb.remove("/etc/inittab")


def use_real_insserv(sb):
    """Debian's own insserv in place of the fake. The host's other init scripts (and the links
    insserv would redo for them) are taken away first: their dependencies are not ours to
    satisfy."""
    for name in sb.listdir("/etc/init.d"):
        if name != "telvar":
            sb.remove("/etc/init.d/" + name)
    for directory in ("/etc/rc%s.d" % level for level in "0123456S"):
        if sb.exists(directory):
            sb.remove(directory)
    sb.real("insserv")
    for source, target in (("/sbin/insserv", "/usr/sbin/insserv"),
                           ("/etc/insserv.conf", "/etc/insserv.conf")):
        sb.copy_in(REAL_INSSERV + source, target, 0o755)
    sb.makedirs("/etc/insserv.conf.d")


def started(sb):
    return START in exec_results(sb.log())


def says_not_started(r):
    """The closing lines of a run that installed everything but did not start the driver."""
    return NOT_STARTED.search(r.stdout) is not None and r.stdout.endswith(".log.\n\n")


def service_links(sb, pattern=r"[SK]\d\dtelvar"):
    """{"rc2.d": ("S19telvar", target), ...} for every rc directory."""
    found = {}
    for directory in ("rc%s.d" % level for level in "0123456S"):
        path = "/etc/" + directory
        if not sb.is_dir(path):
            continue
        for name in sb.listdir(path):
            if re.fullmatch(pattern, name):
                found[directory] = (name, sb.readlink(path + "/" + name))
    return found


def test_systemd_gets_the_unit_and_the_driver_is_started_directly(sandbox):
    sb = sandbox
    sb.makedirs("/etc/systemd/system")

    r = install(sb, prepare(sb))

    assert r.status == 0, r.stdout + r.stderr
    assert sb.read_text(UNIT) == UNIT_TEXT and sb.mode(UNIT) == 0o644
    assert not sb.exists(INIT_SCRIPT) and not sb.exists("/etc/rc.d/telvar")
    commands = calls(sb)
    assert "systemctl enable telvar" in commands
    assert not [c for c in commands if c.startswith("systemctl start")]
    assert {"insserv telvar", "update-rc.d telvar defaults"}.isdisjoint(commands)
    assert started(sb) and STARTED.fullmatch(r.stdout.splitlines()[-1]), r.stdout
    assert commands.index("systemctl enable telvar") < commands.index(
        "insmod %s/driver/%s/telmod.o" % (PRODUCT, KERNEL_RELEASE))
    # Debian's own systemctl, offline, takes the generated unit.
    real = sb.run(["/usr/bin/systemctl", "enable", "telvar"])
    assert real.status == 0, real.stdout + real.stderr
    assert sb.readlink("/etc/systemd/system/multi-user.target.wants/telvar.service") == UNIT


THEIR_UNIT = "[Unit]\nDescription=the administrator's own\n"


# A unit the installer did not write (a mask, a link to a unit kept elsewhere, a unit of the
# administrator's own) stays, and so does the choice it stands for.
@pytest.mark.parametrize("unit", ["masked", "linked-elsewhere", "their-own"])
def test_administrators_unit_keeps_the_service_off(sandbox, unit):
    sb = sandbox
    sb.makedirs("/etc/systemd/system")
    sb.makedirs("/etc/init.d")
    sb.makedirs("/opt/units")
    sb.write("/opt/units/telvar.service", THEIR_UNIT)
    if unit == "their-own":
        sb.write(UNIT, THEIR_UNIT)
    else:
        sb.symlink(UNIT, "/dev/null" if unit == "masked" else "/opt/units/telvar.service")
    before = sb.lstat(UNIT)

    r = install(sb, prepare(sb))

    assert r.status == 0, r.stdout + r.stderr
    after = sb.lstat(UNIT)
    assert (after.st_ino, after.st_mode) == (before.st_ino, before.st_mode)
    assert sb.read_text("/opt/units/telvar.service") == THEIR_UNIT
    assert ("Kept %s, which the installation did not make: the service is not enabled or started"
            % UNIT) in log_entries(sb.log())
    commands = calls(sb)
    assert {"systemctl enable telvar", "insserv telvar", "update-rc.d telvar defaults"}.isdisjoint(
        commands)
    assert not sb.exists(INIT_SCRIPT) and not sb.exists("/etc/rc.d/telvar")
    assert not started(sb) and says_not_started(r), r.stdout
    assert calls(sb, "insmod") == []


# Without systemd, an init script of somebody else's at the script's name stays: registering the
# service by its name would register that script, so nothing is registered or started.
def test_administrators_init_script_keeps_the_service_off(sandbox):
    sb = sandbox
    sysv_machine(sb)
    theirs = "#! /bin/sh\n# the administrator's own telvar script\n"
    sb.write(INIT_SCRIPT, theirs, mode=0o750)

    r = install(sb, prepare(sb))

    assert r.status == 0, r.stdout + r.stderr
    assert sb.read_text(INIT_SCRIPT) == theirs and sb.mode(INIT_SCRIPT) == 0o750
    assert ("Kept %s, which the installation did not make: the service is not registered or "
            "started" % INIT_SCRIPT) in log_entries(sb.log())
    assert {"insserv telvar", "update-rc.d telvar defaults"}.isdisjoint(calls(sb))
    assert not sb.exists("/etc/rc.d/telvar") and service_links(sb) == {}
    assert not started(sb) and says_not_started(r), r.stdout


def test_insserv_registers_and_nothing_else_is_touched(sandbox):
    sb = sandbox
    inittab = "id:2:initdefault:\n# End of /etc/inittab\n"
    sysv_machine(sb, inittab=inittab)

    r = install(sb, prepare(sb))

    assert r.status == 0, r.stdout + r.stderr
    assert sb.read_text(INIT_SCRIPT) == INIT_SCRIPT_TEXT and sb.mode(INIT_SCRIPT) == 0o755
    assert not sb.exists(UNIT)
    assert "'insserv telvar' successful" in log_entries(sb.log())
    assert "update-rc.d telvar defaults" not in calls(sb)
    assert service_links(sb) == {}
    assert sb.read_text("/etc/inittab") == inittab
    assert started(sb)
    # Debian's own insserv takes the generated script and links it as its header asks.
    use_real_insserv(sb)
    real = sb.run(["/usr/sbin/insserv", "telvar"])
    assert real.status == 0, real.stdout + real.stderr
    links = service_links(sb)
    assert {d: name[0] for d, (name, _) in links.items()} == {d: n[0] for d, n in RC_LINKS.items()}
    assert {target for _, target in links.values()} == {"../init.d/telvar"}


def test_init_script_acts_on_runlevel_changes(sandbox):
    sb = sandbox
    sysv_machine(sb)
    r = install(sb, prepare(sb))
    assert r.status == 0, r.stdout + r.stderr
    assert sb.run(["/bin/sh", "-n", INIT_SCRIPT]).status == 0
    # A stand-in control script records what the init script asks of it.
    sb.write(PRODUCT + "/telsvc.rc", "#!/bin/sh\necho \"$*\" >>/var/tmp/telsvc.calls\n", mode=0o755)

    for runlevel, prevlevel, expected in (("3", "N", "start"), ("2", "S", "start"),
                                          ("5", "3", ""), ("1", "N", ""),
                                          ("6", "5", "stop"), ("0", "2", "stop")):
        sb.write("/var/tmp/telsvc.calls", "")
        run = sb.run([INIT_SCRIPT, "start"], env={"RUNLEVEL": runlevel, "PREVLEVEL": prevlevel})
        assert run.status == 0, run.stderr
        calls_made = sb.read_text("/var/tmp/telsvc.calls")
        assert calls_made == (expected + "\n" if expected else ""), (runlevel, prevlevel)


def test_update_rc_d_registers_when_insserv_fails(sandbox):
    sb = sandbox
    sysv_machine(sb, insserv=1)

    r = install(sb, prepare(sb))

    assert r.status == 0, r.stdout + r.stderr
    commands = calls(sb)
    assert commands.index("insserv telvar") < commands.index("update-rc.d telvar defaults")
    assert "'update-rc.d telvar defaults' successful" in log_entries(sb.log())
    assert service_links(sb) == {}
    assert started(sb)
    # Debian's own update-rc.d (here without insserv) links the script as its header asks.
    real = sb.run(["/usr/sbin/update-rc.d", "telvar", "defaults"])
    assert real.status == 0, real.stdout + real.stderr
    expected = {d: (("S01telvar" if n[0] == "S" else "K01telvar"), "../init.d/telvar")
                for d, n in RC_LINKS.items()}
    assert service_links(sb) == expected


@pytest.mark.parametrize("init_dir", ["/etc/init.d", "/etc/rc.d"])
def test_rc_links_when_no_tool_registers(sandbox, init_dir):
    sb = sandbox
    sysv_machine(sb, insserv=1, update_rc_d=1, inittab="id:2:initdefault:\n")
    if init_dir == "/etc/rc.d":
        sb.remove("/etc/init.d")
        sb.makedirs("/etc/rc.d")
    sb.remove("/etc/rc4.d")  # the other directories are not looked at

    r = install(sb, prepare(sb))

    assert r.status == 0, r.stdout + r.stderr
    script = init_dir + "/telvar"
    assert sb.read_text(script) == INIT_SCRIPT_TEXT
    expected = {d: (name, script) for d, name in RC_LINKS.items() if d != "rc4.d"}
    assert service_links(sb) == expected
    assert sb.read_text("/etc/inittab") == "id:2:initdefault:\n"
    assert started(sb)


ENTRY = "cp:0123456S:wait:/etc/init.d/telvar\n"


@pytest.mark.parametrize("before, after", [
    ("id:2:initdefault:\nl2:2:wait:/etc/init.d/rc 2\n# End of /etc/inittab\n",
     "id:2:initdefault:\nl2:2:wait:/etc/init.d/rc 2\n" + ENTRY + "# End of /etc/inittab\n"),
    ("id:2:initdefault:\n# end of file\n# End of /etc/inittab\n",
     "id:2:initdefault:\n" + ENTRY + "# end of file\n# End of /etc/inittab\n"),
    ("id:2:initdefault:\n#End of /etc/inittab\n",
     "id:2:initdefault:\n#End of /etc/inittab\n" + ENTRY),
    ("id:2:initdefault:   # End of the default\n",
     "id:2:initdefault:   # End of the default\n" + ENTRY),
    ("id:2:initdefault:\r\nl6:6:wait:/etc/init.d/rc 6",
     "id:2:initdefault:\r\nl6:6:wait:/etc/init.d/rc 6\n" + ENTRY),
    ("cp:2345:respawn:/usr/sbin/capid\n# End of /etc/inittab\n",
     "cp:2345:respawn:/usr/sbin/capid\n" + ENTRY + "# End of /etc/inittab\n"),
], ids=["end-comment", "lower-case-end", "no-blank", "mid-line", "unended-last-line", "existing-cp"])
def test_inittab_entry(sandbox, before, after):
    sb = sandbox
    sysv_machine(sb, insserv=1, update_rc_d=1, rc_dirs=False, inittab=before)
    sb.chmod("/etc/inittab", 0o600)

    r = install(sb, prepare(sb))

    assert r.status == 0, r.stdout + r.stderr
    assert sb.read_text("/etc/inittab") == after
    assert sb.mode("/etc/inittab") == 0o600
    assert not [p for p in sb.listdir("/etc") if p.startswith("inittab") and p != "inittab"]
    assert started(sb)


@pytest.mark.parametrize("machine", ["no-init-directory", "no-route"])
def test_no_registration_means_no_start(sandbox, machine):
    sb = sandbox
    sysv_machine(sb, insserv=1, update_rc_d=1, rc_dirs=False)
    if machine == "no-init-directory":
        sb.remove("/etc/init.d")

    r = install(sb, prepare(sb))

    assert r.status == 0, r.stdout + r.stderr
    entries = log_entries(sb.log())
    if machine == "no-init-directory":
        assert "don't know where to create telvar script" in entries
        assert "insserv telvar" not in calls(sb)
    else:
        assert sb.read_text(INIT_SCRIPT) == INIT_SCRIPT_TEXT
        assert "don't know where to create telvar script" not in entries
        assert "update-rc.d telvar defaults" in calls(sb)
    assert not started(sb) and says_not_started(r), r.stdout
    assert calls(sb, "insmod") == []
    assert not sb.exists("/etc/inittab")


# Where insserv registered the service (its links numbered by itself) and no update-rc.d takes
# them back, the uninstaller asks insserv, while the script it reads is still there.
def test_the_uninstaller_takes_back_what_insserv_linked(sandbox):
    sb = sandbox
    sysv_machine(sb, update_rc_d=1)
    use_real_insserv(sb)
    r = install(sb, prepare(sb))
    assert r.status == 0, r.stdout + r.stderr
    assert "'insserv telvar' successful" in log_entries(sb.log())
    assert service_links(sb) != {}

    r = sb.run([PRODUCT + "/uninstall"])

    assert r.status == 0, r.stdout + r.stderr
    assert ("insserv -r telvar", 0) in exec_results(sb.log())
    assert service_links(sb) == {}
    assert not sb.exists(INIT_SCRIPT)


# A hook of somebody else's at one of the product's hook names stays through the installation
# and the uninstall; the other hooks come and go.
def test_somebody_elses_kernel_hook_stays(sandbox):
    sb = sandbox
    sb.makedirs("/etc/systemd/system")
    hooks = ["/etc/kernel/postinst.d/telvar", "/etc/kernel/postrm.d/telvar"]
    for hook in hooks:
        sb.makedirs(hook.rsplit("/", 1)[0])
    theirs = "#! /bin/sh\n# somebody else's hook\n"
    sb.write(hooks[0], theirs, mode=0o755)

    r = install(sb, prepare(sb))

    assert r.status == 0, r.stdout + r.stderr
    assert sb.read_text(hooks[0]) == theirs
    assert "Kept %s, which the installation did not make" % hooks[0] in log_entries(sb.log())
    assert "[ -x %s/telmod-build ] || exit 0" % PRODUCT in sb.read_text(hooks[1]).splitlines()
    assert started(sb)
    r = sb.run([PRODUCT + "/uninstall"])
    assert r.status == 0, r.stdout + r.stderr
    assert sb.read_text(hooks[0]) == theirs and not sb.exists(hooks[1])


# The control script fails a start whose module does not load, so the service shows as failed
# and the installation does not say the driver was started.
def test_a_module_that_does_not_load_is_no_start(sandbox):
    sb = sandbox
    sb.makedirs("/etc/systemd/system")
    sb.fake("insmod", exit=1, stderr="insmod: ERROR: could not insert module: No such device\n")

    r = install(sb, prepare(sb))

    assert r.status == 0, r.stdout + r.stderr
    assert (PRODUCT + "/telsvc.rc start", 1) in exec_results(sb.log())
    assert calls(sb, "mount") == []
    assert says_not_started(r), r.stdout
