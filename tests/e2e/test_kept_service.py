"""The administrator's own unit or init script at the service's names: kept by the installation and
the uninstall, and so is the administrator's choice of how it runs. Neither takes the
administrator's service off the machine's start-up, which the tools do by the service's name
whoever's script or unit stands there."""

import pytest

from deploy_support import PRODUCT, calls, exec_results, install, log_entries, prepare
from test_register import INIT_SCRIPT, START, UNIT, sysv_machine

THEIR_UNIT = "[Unit]\nDescription=the administrator's own\n\n[Service]\nExecStart=/usr/local/sbin/capid\n"
THEIR_SCRIPT = "#! /bin/sh\n# the administrator's own telvar script\n/usr/local/sbin/capid \"$@\"\n"


def install_then_uninstall(sb):
    """The calls of each run: the installation's, then the uninstall's."""
    r = install(sb, prepare(sb))
    assert r.status == 0, r.stdout + r.stderr
    installing = calls(sb)
    sb.clear_journal()
    r = sb.run([PRODUCT + "/uninstall"])
    assert r.status == 0, r.stdout + r.stderr
    return installing, calls(sb)


# "systemctl disable telvar" takes whatever unit has that name out of the targets it was enabled
# for: the administrator's unit would no longer start at boot.
@pytest.mark.parametrize("unit", ["their-own", "linked-elsewhere"])
def test_the_administrators_unit_stays_enabled(sandbox, unit):
    sb = sandbox
    sb.makedirs("/etc/systemd/system/multi-user.target.wants")
    sb.makedirs("/opt/units")
    sb.write("/opt/units/telvar.service", THEIR_UNIT)
    if unit == "their-own":
        sb.write(UNIT, THEIR_UNIT)
    else:
        sb.symlink(UNIT, "/opt/units/telvar.service")
    sb.symlink("/etc/systemd/system/multi-user.target.wants/telvar.service", UNIT)

    installing, uninstalling = install_then_uninstall(sb)

    assert "Kept %s, which the installation did not make: the service is not enabled or started" \
        % UNIT in log_entries(sb.log())
    assert START not in exec_results(sb.log())
    assert "systemctl disable telvar" not in installing
    assert "systemctl disable telvar" not in uninstalling


# "update-rc.d telvar remove" takes the links of whatever script stands at /etc/init.d/telvar
# out of the run levels, as "insserv -r telvar" would: the administrator's script would no longer
# run at boot.
def test_the_administrators_init_script_stays_registered(sandbox):
    sb = sandbox
    sysv_machine(sb)
    sb.write(INIT_SCRIPT, THEIR_SCRIPT, mode=0o755)

    installing, uninstalling = install_then_uninstall(sb)

    assert sb.read_text(INIT_SCRIPT) == THEIR_SCRIPT
    assert "insserv -r telvar" not in installing + uninstalling
    assert "update-rc.d telvar remove" not in installing
    assert "update-rc.d telvar remove" not in uninstalling


# A directory at the first init script's name is no script that insserv or update-rc.d could
# register: the script goes to the other place, as it did when the directory made its creation
# fail, and the service is registered and started.
def test_a_directory_at_the_init_scripts_name_leaves_the_other_place(sandbox):
    sb = sandbox
    sysv_machine(sb, insserv=1, update_rc_d=1)
    sb.makedirs(INIT_SCRIPT)
    sb.makedirs("/etc/rc.d")

    r = install(sb, prepare(sb))

    assert r.status == 0, r.stdout + r.stderr
    assert sb.is_dir(INIT_SCRIPT)
    assert sb.is_file("/etc/rc.d/telvar"), log_entries(sb.log())
    assert sb.readlink("/etc/rc2.d/S19telvar") == "/etc/rc.d/telvar"
    assert START in exec_results(sb.log())


# A directory at the unit's name is no unit: nothing is kept or logged, the init script goes in,
# and the service is registered and started.
def test_a_directory_at_the_units_name_leaves_the_init_script(sandbox):
    sb = sandbox
    sysv_machine(sb)
    sb.makedirs(UNIT)

    r = install(sb, prepare(sb))

    assert r.status == 0, r.stdout + r.stderr
    assert [m for m in log_entries(sb.log()) if m.startswith("Kept")] == []
    assert sb.is_dir(UNIT) and sb.is_file(INIT_SCRIPT)
    assert START in exec_results(sb.log())


def their_rc_links(sb):
    """Links in the run-level directories under the service's names, leading to the script."""
    links = {"/etc/rc2.d/S19telvar": "../init.d/telvar", "/etc/rc3.d/S19telvar": "../init.d/telvar",
             "/etc/rc0.d/K21telvar": "../init.d/telvar"}
    for link, target in links.items():
        sb.symlink(link, target)
    return lambda: {link: sb.readlink(link) if sb.is_link(link) else None for link in links}, \
        dict(links)


def their_inittab_line(sb):
    """The inittab line that runs the script, as an inittab machine registers it."""
    inittab = "id:2:initdefault:\ncp:0123456S:wait:%s\n# End of /etc/inittab\n" % INIT_SCRIPT
    sb.write("/etc/inittab", inittab)
    return lambda: sb.read_text("/etc/inittab"), inittab


# What starts the administrator's own script at the init script's name is theirs as much as the
# script: the run-level links to it and the inittab line that runs it stay through the
# installation and the uninstall, as the script does.
@pytest.mark.parametrize("registration", [their_rc_links, their_inittab_line],
                         ids=["rc-links", "inittab-line"])
def test_what_starts_the_administrators_init_script_stays(sandbox, registration):
    sb = sandbox
    sysv_machine(sb)
    sb.write(INIT_SCRIPT, THEIR_SCRIPT, mode=0o755)
    now, before = registration(sb)

    install_then_uninstall(sb)

    assert sb.read_text(INIT_SCRIPT) == THEIR_SCRIPT
    assert now() == before
