"""The sample package that the build makes in build/package (the installer, data.zip,
oeminfo.dat and the two catalogs), copied as it is into a sandbox to install from."""

import os
import stat

from sandbox import SandboxError, build_dir

FILES = ("setup", "data.zip", "oeminfo.dat", "de/setup.mo", "en/setup.mo")


def directory() -> str:
    """build/package of the build directory in use (SETUP_BUILD_DIR)."""
    return os.path.join(build_dir(), "package")


def copy_into(sandbox, path: str = "/pkg") -> str:
    """Copies the sample package to `path` inside the sandbox, modes kept; returns `path`."""
    source = directory()
    missing = [name for name in FILES if not os.path.isfile(os.path.join(source, name))]
    if missing:
        raise SandboxError("the sample package in %s lacks %s (build first)" % (source, ", ".join(missing)))
    for name in FILES:
        host_file = os.path.join(source, name)
        sandbox.copy_in(host_file, path + "/" + name, stat.S_IMODE(os.stat(host_file).st_mode))
    sandbox.package_dirs.append(path.rstrip("/"))
    return path
