"""A kernel update end to end, with the real Debian kernel headers: the installation keeps the
module of the running kernel per release, the kernel packages' hooks build the module for a new
kernel and take it away with a removed one, the service start loads the module of the release
that runs (building it first when only the headers are there), fails with one line when neither
is there, and the uninstall leaves no hook behind. Once for systemd, once for SysV init."""

import fnmatch
import os
import shutil
import subprocess

import pytest

import kernel_headers
import sample_package

P = "/usr/lib/telvar"
HEADERS_DIR = "/usr/src"
HOOKS = {"installed": "/etc/kernel/postinst.d/telvar",
         "headers": "/etc/kernel/header_postinst.d/telvar",
         "removed": "/etc/kernel/postrm.d/telvar",
         "plugin": "/etc/kernel/install.d/50-telvar.install"}
NEW_RELEASE = "6.1.0-990-telvartest"
RELEASE_WITHOUT_HEADERS = "6.1.0-991-noheaders"


def module(release):
    return "%s/driver/%s/telmod.o" % (P, release)


def modinfo(sb, path, field, scratch):
    """A field of a module in the sandbox; modinfo reads it only under a name ending in .ko."""
    if not shutil.which("modinfo"):
        pytest.fail("modinfo is missing: install kmod (scripts/setup-machine does)")
    copy = str(scratch / (os.path.basename(os.path.dirname(path)) + ".ko"))
    shutil.copyfile(sb.host(path, follow=True), copy)
    return subprocess.run(["modinfo", "-F", field, copy], check=True, capture_output=True,
                          text=True).stdout.strip()


def add_kernel_headers(sb, real_release, release):
    """Headers for another release: a copy of the real release's own part of the headers (the
    common part is shared, as between Debian's packages), renamed to the new release where the
    kernel takes its name from, so that a module built against it carries the new release."""
    source = os.path.realpath(os.path.join(kernel_headers.MODULES_DIR, real_release, "build"))
    tree = "%s/linux-headers-%s" % (HEADERS_DIR, release)
    shutil.copytree(source, sb.host(tree), symlinks=True)
    for name in ("include/generated/utsrelease.h", ".kernelvariables"):
        path = tree + "/" + name
        sb.write(path, sb.read_text(path).replace(real_release, release))
    sb.makedirs("/lib/modules/" + release)
    sb.symlink("/lib/modules/%s/build" % release, tree)


def kernel_hook_directories(sb):
    """A Debian machine with kernel packages has every hook directory; so does one with
    kernel-install."""
    for hook in HOOKS.values():
        sb.makedirs(os.path.dirname(hook))


def systemd_machine(sb):
    sb.makedirs("/etc/systemd/system")


def sysv_machine(sb):
    if sb.exists("/etc/systemd/system"):
        sb.remove("/etc/systemd/system")
    sb.makedirs("/etc/init.d")


def start_by_systemd(sb):
    """What the unit's ExecStart runs; its status is the unit's."""
    return sb.run([P + "/telsvc.rc", "start"])


def start_by_init(sb):
    """What init runs on entering run level 2 at boot; the script's status is the start's."""
    return sb.run(["/etc/init.d/telvar"], env={"RUNLEVEL": "2", "PREVLEVEL": "N"})


def debian_kernel_hook(sb, event, release):
    """As Debian's kernel packages call their hooks: run-parts over the directory, the release
    and the image as arguments; a failing hook fails the kernel package."""
    directory = {"add": "/etc/kernel/postinst.d", "headers": "/etc/kernel/header_postinst.d",
                 "remove": "/etc/kernel/postrm.d"}[event]
    return sb.run(["run-parts", "--report", "--exit-on-error", "--arg=" + release,
                   "--arg=/boot/vmlinuz-" + release, directory], timeout=600)


def kernel_install_plugin(sb, event, release):
    """As kernel-install calls its plugins: command, release, entry directory, image."""
    return sb.run([HOOKS["plugin"], event, release, "/boot/efi/telvartest/" + release,
                   "/boot/vmlinuz-" + release], timeout=600)


def debian_installs_kernel(sb, running, release):
    """apt may configure a kernel image before its headers: the image's hook finds no headers,
    says so and lets the image install; the headers' own hook then builds the module."""
    image = debian_kernel_hook(sb, "add", release)
    assert image.status == 0, image.stdout + image.stderr
    assert len(messages(image)) == 1 and release in messages(image)[0], image.stderr
    assert not sb.exists(module(release))
    add_kernel_headers(sb, running, release)
    return debian_kernel_hook(sb, "headers", release)


def kernel_install_adds_kernel(sb, running, release):
    add_kernel_headers(sb, running, release)
    return kernel_install_plugin(sb, "add", release)


MACHINES = [
    pytest.param(systemd_machine, start_by_systemd, debian_installs_kernel, debian_kernel_hook,
                 {"/etc/systemd/system/telvar.service"}, id="systemd+debian-hooks"),
    pytest.param(sysv_machine, start_by_init, kernel_install_adds_kernel, kernel_install_plugin,
                 set(), id="sysv+kernel-install"),
]


def left_on_purpose(path):
    """What every uninstall leaves: the log, the lock and the headers no backup replaced."""
    return (path in {"/root", "/root/setup.log", "/run", "/run/telvar.lock", "/usr/include"}
            or fnmatch.fnmatchcase(path, "/usr/include/capi*.h"))


def messages(result):
    """The lines a hook wrote on standard error, without the names run-parts reports."""
    return [line for line in result.stderr.splitlines() if line not in
            {path + ":" for path in HOOKS.values()}]


def insmods(sb):
    return [c.argv for c in sb.journal() if c.prog == "insmod"]


def state(sb):
    """What a start could change: the system's files and the product directory's content."""
    return set(sb.changed()), {path: sb.read(path) for path in sb.walk(P) if sb.is_file(path)}


@pytest.mark.parametrize("machine, start, install_kernel, kernel_hook, left_in_place", MACHINES)
def test_a_kernel_update_keeps_the_driver_loading(sandbox, tmp_path, machine, start,
                                                   install_kernel, kernel_hook, left_in_place):
    sb = sandbox
    running = kernel_headers.installed_release()
    if running is None:
        pytest.skip("no kernel build tree in %s/*/build: install linux-headers-amd64 "
                    "(scripts/setup-machine does) to build a real module" % kernel_headers.MODULES_DIR)
    kernel_headers.use_real_build(sb, running)
    machine(sb)
    kernel_hook_directories(sb)
    pkg = sample_package.copy_into(sb)

    result = sb.run([pkg + "/setup", "-s", "-c"], cwd=pkg, timeout=600)

    assert result.status == 0, result.stdout + result.stderr + sb.log()
    for hook in HOOKS.values():
        assert sb.is_file(hook) and sb.mode(hook) == 0o755, hook
    # The module of the installation's kernel is kept as that release's, and loaded from there.
    assert not sb.exists(P + "/driver/telmod.o")
    assert modinfo(sb, module(running), "vermagic", tmp_path).split()[0] == running
    assert insmods(sb) == [[module(running)]]
    running_module = sb.read(module(running))

    # A new kernel is installed: its hook builds the module against the new headers.
    hook = install_kernel(sb, running, NEW_RELEASE)
    assert hook.status == 0, hook.stdout + hook.stderr
    assert modinfo(sb, module(NEW_RELEASE), "vermagic", tmp_path).split()[0] == NEW_RELEASE
    assert modinfo(sb, module(NEW_RELEASE), "name", tmp_path) == "telmod"
    assert sb.read(module(running)) == running_module
    assert sb.listdir(P + "/driver") == sorted([running, NEW_RELEASE])

    # The machine boots the new kernel: the service loads the new kernel's module.
    sb.fake("uname", args=["-r"], stdout=NEW_RELEASE + "\n")
    sb.clear_journal()
    started = start(sb)
    assert started.status == 0, started.stdout + started.stderr
    assert insmods(sb) == [[module(NEW_RELEASE)]]

    # Its module gone (the hook of a removed kernel), the start builds it again from the headers.
    removed = kernel_hook(sb, "remove", NEW_RELEASE)
    assert removed.status == 0, removed.stdout + removed.stderr
    assert not sb.exists(P + "/driver/" + NEW_RELEASE)
    sb.clear_journal()
    started = start(sb)
    assert started.status == 0, started.stdout + started.stderr
    assert "building the module for kernel " + NEW_RELEASE in started.stderr
    assert modinfo(sb, module(NEW_RELEASE), "vermagic", tmp_path).split()[0] == NEW_RELEASE
    assert insmods(sb) == [[module(NEW_RELEASE)]]
    assert sb.read(module(running)) == running_module

    # A kernel without headers and without a module: one line, a failed start, nothing changed.
    sb.fake("uname", args=["-r"], stdout=RELEASE_WITHOUT_HEADERS + "\n")
    sb.clear_journal()
    before = state(sb)
    failed = start(sb)
    assert failed.status != 0
    assert failed.stderr.count("\n") == 1, failed.stderr
    assert RELEASE_WITHOUT_HEADERS in failed.stderr
    assert "/lib/modules/%s/build" % RELEASE_WITHOUT_HEADERS in failed.stderr
    assert insmods(sb) == []
    assert state(sb) == before

    # The uninstall leaves no hook and no module behind, and the system as it was.
    gone = sb.run([P + "/uninstall", "-s"], cwd="/")
    assert gone.status == 0, gone.stdout + gone.stderr
    assert not sb.exists(P)
    changed = set(sb.changed())
    assert {path for path in changed if path.startswith("/etc/kernel")} == set()
    assert {path for path in changed if not left_on_purpose(path)} == left_in_place


def test_a_kernel_without_headers_never_fails_its_package(sandbox):
    """The kernel packages' hooks exit 0 on a failed build, say so on standard error, and do
    nothing at all once the product directory is gone."""
    sb = sandbox
    kernel_hook_directories(sb)
    pkg = sample_package.copy_into(sb)
    result = sb.run([pkg + "/setup", "-s", "-c"], cwd=pkg)
    assert result.status == 0, result.stdout + result.stderr + sb.log()

    for call in (lambda: debian_kernel_hook(sb, "add", RELEASE_WITHOUT_HEADERS),
                 lambda: debian_kernel_hook(sb, "headers", RELEASE_WITHOUT_HEADERS),
                 lambda: kernel_install_plugin(sb, "add", RELEASE_WITHOUT_HEADERS)):
        before = state(sb)
        hook = call()
        assert hook.status == 0, hook.stdout + hook.stderr
        assert len(messages(hook)) == 1 and RELEASE_WITHOUT_HEADERS in messages(hook)[0], hook.stderr
        assert state(sb) == before

    # The product directory gone by other means, the hooks left behind touch nothing.
    sb.run(["rm", "-rf", P])
    for call in (lambda: debian_kernel_hook(sb, "add", NEW_RELEASE),
                 lambda: debian_kernel_hook(sb, "headers", NEW_RELEASE),
                 lambda: debian_kernel_hook(sb, "remove", NEW_RELEASE),
                 lambda: kernel_install_plugin(sb, "add", NEW_RELEASE)):
        before = state(sb)
        hook = call()
        assert (hook.status, hook.stdout, hook.stderr) == (0, "", "")
        assert state(sb) == before
