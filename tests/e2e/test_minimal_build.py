"""The installer and mkpayload configure and build with every optional part off and GoogleTest
hidden, so that a build of just those two needs only the compiler, the toolkit and the inflater."""

import os
import pathlib
import shutil
import subprocess

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]
MINIMAL_OPTIONS = [
    "-DBUILD_TESTING=OFF",
    "-DSETUP_BUILD_KIT=OFF",
    "-DSETUP_BUILD_SAMPLE=OFF",
    "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
]


# A compiler cache spares the rebuild where the machine has one; a machine without it builds all.
LAUNCHER = {"CMAKE_CXX_COMPILER_LAUNCHER": "ccache", "CMAKE_C_COMPILER_LAUNCHER": "ccache"} \
    if shutil.which("ccache") else {}


def run(args, **kwargs):
    env = dict(os.environ, **LAUNCHER)
    return subprocess.run(args, env=env, capture_output=True, text=True, **kwargs)


def test_installer_and_mkpayload_build_without_optional_parts(tmp_path):
    build = tmp_path / "build"
    configured = run(["cmake", "-S", str(SOURCE_DIR), "-B", str(build)] + MINIMAL_OPTIONS)
    assert configured.returncode == 0, configured.stdout + configured.stderr

    # The optional parts must really be gone, not merely configured to succeed.
    targets = run(["cmake", "--build", str(build), "--target", "help"]).stdout
    for absent in ("unit_tests", "kit", "sample_package", "static_setup_x86_64"):
        assert f" {absent}\n" not in targets and f" {absent}:" not in targets, absent
    assert not (build / "CTestTestfile.cmake").exists()

    built = run(["cmake", "--build", str(build), "-j2", "--target", "setup", "mkpayload"])
    assert built.returncode == 0, built.stdout[-4000:] + built.stderr[-4000:]
    for program in ("setup", "mkpayload"):
        assert os.access(build / program, os.X_OK), program


def test_sample_package_goes_with_the_kit(tmp_path):
    """Leaving the kit out leaves the sample package out too; asking for the package without the
    kit is refused."""
    without_kit = ["-DBUILD_TESTING=OFF", "-DSETUP_BUILD_KIT=OFF"]
    build = tmp_path / "kit-off"
    configured = run(["cmake", "-S", str(SOURCE_DIR), "-B", str(build)] + without_kit)
    assert configured.returncode == 0, configured.stdout + configured.stderr
    targets = run(["cmake", "--build", str(build), "--target", "help"]).stdout
    assert " sample_package" not in targets

    configured = run(["cmake", "-S", str(SOURCE_DIR), "-B", str(tmp_path / "asked")] +
                     without_kit + ["-DSETUP_BUILD_SAMPLE=ON"])
    assert configured.returncode != 0
    assert "SETUP_BUILD_SAMPLE needs SETUP_BUILD_KIT" in configured.stderr
