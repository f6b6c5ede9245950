"""A real kernel module: the sample package's installer, run in the sandbox, builds the driver
with the real make against the Debian kernel headers installed on the host
(scripts/packages/kernel.txt), through the Kbuild Makefile it generates."""

import shutil
import subprocess

import pytest

import kernel_headers
import sample_package

P = "/usr/lib/telvar"
BUILT = P + "/driver/telmod.o"


def module(release):
    """Where the installation keeps the module of a kernel release."""
    return "%s/driver/%s/telmod.o" % (P, release)


def modinfo(path, field):
    if not shutil.which("modinfo"):
        pytest.fail("modinfo is missing: install kmod (scripts/setup-machine does)")
    return subprocess.run(["modinfo", "-F", field, path], check=True, capture_output=True,
                          text=True).stdout.strip()


def copy_out(sandbox, path, host_path):
    """modinfo reads a module file only under a name ending in .ko."""
    shutil.copyfile(sandbox.host(path, follow=True), host_path)
    return str(host_path)


def test_sample_package_builds_a_kernel_module_for_the_headers_release(sandbox, tmp_path):
    release = kernel_headers.installed_release()
    if release is None:
        pytest.skip("no kernel build tree in %s/*/build: install linux-headers-amd64 "
                    "(scripts/setup-machine does) to build a real module" % kernel_headers.MODULES_DIR)
    kernel_headers.use_real_build(sandbox, release)
    pkg = sample_package.copy_into(sandbox)

    result = sandbox.run([pkg + "/setup", "-s", "-c"], cwd=pkg, timeout=600)

    log = sandbox.log()
    assert result.status == 0, result.stdout + result.stderr + log
    assert "obj-m" in sandbox.read_text(P + "/build/Makefile")
    assert "Exec(make) returned 0" in log
    # The module make left is kept as the release's; nothing stays where make put it.
    assert not sandbox.exists(BUILT)
    module_file = copy_out(sandbox, module(release), tmp_path / "telmod.ko")
    assert modinfo(module_file, "name") == "telmod"
    assert modinfo(module_file, "license") == "GPL"
    assert modinfo(module_file, "vermagic").split()[0] == release
    # The prebuilt core is linked in: its function is defined in the module, not left undefined.
    symbols = subprocess.run(["nm", module_file], check=True, capture_output=True, text=True).stdout
    assert any(line.split()[-2:] == ["T", "telmodbase_fcs16"] for line in symbols.splitlines()), symbols
    # The module the service control script loads is the one just built.
    assert ["insmod", [module(release)]] in [[c.prog, c.argv] for c in sandbox.journal()]
