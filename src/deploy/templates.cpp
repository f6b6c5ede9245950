// The line templates of every generated file, each closed by a null entry. "##OEMPATH##" stands
// for the product directory, the run-level tokens for the service's levels (see script_writer.h).
#include "deploy/templates.h"

// Loads the driver built for the running kernel on "start" (building it first when there is none
// yet), unloads it on "stop", does nothing otherwise. A start that finds neither module nor
// headers, or whose module does not load, fails, so that the service shows as failed. The CAPI
// device gets the udev rules' access, as anyone who can open it can place calls: group uucp where
// the system has that group, never others. The directory's 766 gives no one else a way in, and
// capifs is mounted over it.
const wxChar* const ServiceControlScript[] = {
    wxT("#! /bin/sh"),
    wxT("case \"$1\" in"),
    wxT("\tstart) if [ ! -d /dev/capi ]; then"),
    wxT("\t\t\tmkdir /dev/capi"),
    wxT("\t\tfi"),
    wxT("\t\tif [ ! -c /dev/capi20 ]; then"),
    wxT("\t\t\tmknod /dev/capi20 c 68 0"),
    wxT("\t\tfi"),
    wxT(""),
    wxT("\t\tchmod 766 /dev/capi"),
    wxT("\t\tchmod 660 /dev/capi20"),
    wxT("\t\tchgrp uucp /dev/capi20 2>/dev/null"),
    wxT(""),
    wxT("\t\t##OEMPATH##/telmod-build ensure \"$(uname -r)\" || exit 1"),
    wxT("\t\t/sbin/insmod ##OEMPATH##/driver/$(uname -r)/telmod.o"),
    wxT("\t\tif [ $(($?)) -eq 0 ]; then"),
    wxT("\t\t\tmount capifs /dev/capi -t capifs"),
    wxT("#\t\t\t##OEMPATH##/telctl --svc"),
    wxT("\t\telse"),
    wxT("\t\t\texit 1"),
    wxT("\t\tfi"),
    wxT("\t\t;;"),
    wxT(""),
    wxT("\tstop)  ##OEMPATH##/telctl -u -q"),
    wxT("\t\tumount /dev/capi"),
    wxT("\t\t/sbin/rmmod telmod"),
    wxT("\t\t;;"),
    wxT("esac"),
    nullptr,
};

// Kernels of the 2.4 series: compile for i386 and link with the prebuilt object.
const wxChar* const Makefile24Template[] = {
    wxT("OBJECTS     = linux.o telmodbase.o"),
    wxT("KERNEL_INC  = /lib/modules/$(shell uname -r)/build/include"),
    wxT(""),
    wxT("../driver/telmod.o: $(OBJECTS)"),
    wxT("\t$(LD) -r -nostartfiles -nodefaultlibs -nostdlib -o $@ $(OBJECTS)"),
    wxT(""),
    wxT("linux.o: linux.c linux.h"),
    wxT("\t$(CC)  -O2 -c -march=i386 -fstrict-aliasing -I$(KERNEL_INC) -D_DRV_LINUX_ "
        "-DEXPORT_SYMTAB -o $@ $<"),
    nullptr,
};

// Every later kernel: the kernel's own build system, which reads this file a second time with
// KERNELRELEASE set.
const wxChar* const KbuildMakefileTemplate[] = {
    wxT("ifneq ($(KERNELRELEASE),)"),
    wxT("obj-m         := telmod.o"),
    wxT("telmod-objs    := linux.o"),
    wxT("EXTRA_CFLAGS  := -D_DRV_LINUX_"),
    wxT("EXTRA_LDFLAGS := $M/telmodbase.o"),
    wxT(""),
    wxT("else"),
    wxT("KDIR          := /lib/modules/$(shell uname -r)/build"),
    wxT("PWD           := $(shell pwd)"),
    wxT(""),
    wxT("default:"),
    wxT("\t$(MAKE) -C $(KDIR) M=$(PWD) modules"),
    wxT("\tcp telmod.ko ../driver/telmod.o"),
    wxT("endif"),
    nullptr,
};

// Builds the module for one kernel release from the build directory into the driver directory,
// or takes it away again. Run by the kernel hooks, by the service start and by hand; the release
// is checked before it is used in a path, and nothing is written through a link.
const wxChar* const ModuleBuildScript[] = {
    wxT("#! /bin/sh"),
    wxT("# Builds the driver module for one kernel release, or takes it away again:"),
    wxT("#   telmod-build build RELEASE   build (again) from ##OEMPATH##/build"),
    wxT("#   telmod-build ensure RELEASE  build only when there is no module for RELEASE yet"),
    wxT("#   telmod-build remove RELEASE  delete the module of RELEASE"),
    wxT("# The module of RELEASE is ##OEMPATH##/driver/RELEASE/telmod.o, built against the"),
    wxT("# headers in /lib/modules/RELEASE/build. Every message goes to standard error."),
    wxT("product=##OEMPATH##"),
    wxT("action=$1"),
    wxT("release=$2"),
    wxT("case \"$release\" in"),
    wxT("\t\"\"|.*|-*|*..*|*[!A-Za-z0-9._+~-]*)"),
    wxT("\t\techo \"telmod-build: not a kernel release: '$release'\" >&2"),
    wxT("\t\texit 2;;"),
    wxT("esac"),
    wxT("driver=$product/driver"),
    wxT("dir=$driver/$release"),
    wxT("module=$dir/telmod.o"),
    wxT("headers=/lib/modules/$release/build"),
    wxT(""),
    wxT("# Only the product's own directories are written to, never one reached through a link."),
    wxT("refuse_links() {"),
    wxT("\tfor path in \"$product/build\" \"$driver\" \"$dir\" \"$module\"; do"),
    wxT("\t\tif [ -L \"$path\" ]; then"),
    wxT("\t\t\techo \"telmod-build: $path is a link; nothing done for kernel $release\" >&2"),
    wxT("\t\t\texit 1"),
    wxT("\t\tfi"),
    wxT("\tdone"),
    wxT("}"),
    wxT(""),
    wxT("# Every build works in a directory of its own, so builds for several releases, or for"),
    wxT("# the same one twice, never mix; the module replaces the old one whole."),
    wxT("build() {"),
    wxT("\tif [ ! -d \"$headers/include\" ]; then"),
    wxT("\t\techo \"telmod-build: no headers in $headers to build the module for kernel "
        "$release\" >&2"),
    wxT("\t\texit 1"),
    wxT("\tfi"),
    wxT("\tif [ ! -d \"$product/build\" ]; then"),
    wxT("\t\techo \"telmod-build: $product/build is missing; no module for kernel $release\" "
        ">&2"),
    wxT("\t\texit 1"),
    wxT("\tfi"),
    wxT("\t[ -d \"$driver\" ] || mkdir -m 0755 \"$driver\" || exit 1"),
    wxT("\twork=$(mktemp -d \"$driver/.$release.build-XXXXXX\") || exit 1"),
    wxT("\ttrap 'rm -rf \"$work\"' EXIT"),
    wxT("\ttrap 'exit 1' HUP INT TERM"),
    wxT("\tmkdir \"$work/build\" \"$work/driver\" || exit 1"),
    wxT("\tfor source in \"$product\"/build/*; do"),
    wxT("\t\tname=${source##*/}"),
    wxT("\t\tif [ ! -f \"$source\" ] || [ -L \"$source\" ]; then continue; fi"),
    wxT("\t\tcase \"$name\" in"),
    wxT("\t\t*.ko|*.mod|*.mod.c|*.mod.o|modules.order|Module.symvers|telmod.o) continue;;"),
    wxT("\t\t*.o) if [ -f \"${source%.o}.c\" ]; then continue; fi;;"),
    wxT("\t\tesac"),
    wxT("\t\tcp -p \"$source\" \"$work/build/$name\" || exit 1"),
    wxT("\tdone"),
    wxT("\techo \"telmod-build: building the module for kernel $release\" >&2"),
    wxT("\tif ! (cd \"$work/build\" && make KDIR=\"$headers\" KERNEL_INC=\"$headers/include\") "
        ">&2 ||"),
    wxT("\t\t[ ! -f \"$work/driver/telmod.o\" ]; then"),
    wxT("\t\techo \"telmod-build: the module for kernel $release could not be built\" >&2"),
    wxT("\t\texit 1"),
    wxT("\tfi"),
    wxT("\t[ -d \"$dir\" ] || mkdir -m 0755 \"$dir\" || exit 1"),
    wxT("\trefuse_links"),
    wxT("\tmv -fT \"$work/driver/telmod.o\" \"$module\" || exit 1"),
    wxT("\techo \"telmod-build: built $module\" >&2"),
    wxT("}"),
    wxT(""),
    wxT("# Only the module goes; whatever else someone put beside it stays, and its directory "
        "too."),
    wxT("remove() {"),
    wxT("\tif [ -f \"$module\" ]; then rm -f \"$module\" || exit 1; fi"),
    wxT("\tif [ -d \"$dir\" ]; then rmdir \"$dir\" 2>/dev/null || :; fi"),
    wxT("}"),
    wxT(""),
    wxT("refuse_links"),
    wxT("case \"$action\" in"),
    wxT("\tbuild) build;;"),
    wxT("\tensure) if [ ! -f \"$module\" ]; then build; fi;;"),
    wxT("\tremove) remove;;"),
    wxT("\t*) echo \"usage: telmod-build build|ensure|remove RELEASE\" >&2"),
    wxT("\t\texit 2;;"),
    wxT("esac"),
    nullptr,
};

// Debian's kernel packages run it with the new release after a kernel is installed, and its
// headers packages after the headers are; a failed build must not fail the package.
const wxChar* const KernelInstalledHook[] = {
    wxT("#! /bin/sh"),
    wxT("# Builds the telvar driver module for the kernel ($1) whose image or headers are being"),
    wxT("# installed. A failed build is reported on standard error and never fails the package."),
    wxT("[ -x ##OEMPATH##/telmod-build ] || exit 0"),
    wxT("##OEMPATH##/telmod-build build \"$1\" || :"),
    wxT("exit 0"),
    nullptr,
};

const wxChar* const KernelRemovedHook[] = {
    wxT("#! /bin/sh"),
    wxT("# Takes the telvar driver module of the kernel being removed ($1) away."),
    wxT("[ -x ##OEMPATH##/telmod-build ] || exit 0"),
    wxT("##OEMPATH##/telmod-build remove \"$1\" || :"),
    wxT("exit 0"),
    nullptr,
};

// kernel-install runs its plugins with the command, the release, the entry directory and the
// image.
const wxChar* const KernelInstallPlugin[] = {
    wxT("#! /bin/sh"),
    wxT("# Builds the telvar driver module for an added kernel and takes it away with a removed"),
    wxT("# one. A failed build is reported on standard error and never fails the kernel's"),
    wxT("# installation."),
    wxT("case \"$1\" in"),
    wxT("\tadd) action=build;;"),
    wxT("\tremove) action=remove;;"),
    wxT("\t*) exit 0;;"),
    wxT("esac"),
    wxT("[ -x ##OEMPATH##/telmod-build ] || exit 0"),
    wxT("##OEMPATH##/telmod-build $action \"$2\" || :"),
    wxT("exit 0"),
    nullptr,
};

const wxChar* const SystemdUnit[] = {
    wxT("[Unit]"),
    wxT("Description=Telvar driver"),
    wxT("After=syslog.target"),
    wxT(""),
    wxT("[Service]"),
    wxT("ExecStart=##OEMPATH##/telsvc.rc start"),
    wxT("ExecStop=##OEMPATH##/telsvc.rc stop"),
    wxT("Type=simple"),
    wxT("RemainAfterExit=yes"),
    wxT(""),
    wxT("[Install]"),
    wxT("WantedBy=multi-user.target"),
    nullptr,
};

// Ignores its arguments: entering one of the service's run levels from outside them starts the
// driver, leaving them stops it, so rc links and the inittab entry can share the one script.
const wxChar* const InitScript[] = {
    wxT("#! /bin/sh"),
    wxT(""),
    wxT("### BEGIN INIT INFO"),
    wxT("# Provides:             telvar"),
    wxT("# Required-Start:       $syslog"),
    wxT("# Required-Stop:        $syslog"),
    wxT("# Default-Start:        ##STARTLEVELS##"),
    wxT("# Default-Stop:         ##STOPLEVELS##"),
    wxT("# Short-Description:    Telvar CAPI driver"),
    wxT("### END INIT INFO"),
    wxT(""),
    wxT("case $RUNLEVEL in"),
    wxT("\t##STARTLEVELCASE##) loadcapi=Y;;"),
    wxT("\t*) loadcapi=N;;"),
    wxT("esac"),
    wxT(""),
    wxT("case $PREVLEVEL in"),
    wxT("\t##STARTLEVELCASE##) unloadcapi=Y;;"),
    wxT("\t*) unloadcapi=N;;"),
    wxT("esac"),
    wxT(""),
    wxT("case $loadcapi$unloadcapi in"),
    wxT("\tYN) ##OEMPATH##/telsvc.rc start;;"),
    wxT("\tNY) ##OEMPATH##/telsvc.rc stop;;"),
    wxT("esac"),
    nullptr,
};

// The CAPI device nodes for members of the dial-out group.
const char UdevRules[] =
    "KERNEL==\"capi\",    NAME=\"capi20\", GROUP=\"uucp\", MODE=\"0660\"\n"
    "KERNEL==\"capi*\",   NAME=\"capi/%n\", GROUP=\"uucp\", MODE=\"0660\"\n";
