// The line templates of every generated file, each closed by a null entry. "##OEMPATH##" stands
// for the product directory.
#include "deploy/templates.h"

// Loads the driver on "start", unloads it on "stop", does nothing otherwise.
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
    wxT("\t\tchmod 766 /dev/capi20"),
    wxT(""),
    wxT("\t\t/sbin/insmod ##OEMPATH##/driver/telmod.o"),
    wxT("\t\tif [ $(($?)) -eq 0 ]; then"),
    wxT("\t\t\tmount capifs /dev/capi -t capifs"),
    wxT("#\t\t\t##OEMPATH##/telctl --svc"),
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

// Ignores its arguments: entering runlevel 2, 3 or 5 from outside that set starts the driver,
// leaving the set stops it, so rc links and the inittab entry can share the one script.
const wxChar* const InitScript[] = {
    wxT("#! /bin/sh"),
    wxT(""),
    wxT("### BEGIN INIT INFO"),
    wxT("# Provides:             telvar"),
    wxT("# Required-Start:       $syslog"),
    wxT("# Required-Stop:        $syslog"),
    wxT("# Default-Start:        2 3 5"),
    wxT("# Default-Stop:         0 1 4 6"),
    wxT("# Short-Description:    Telvar CAPI driver"),
    wxT("### END INIT INFO"),
    wxT(""),
    wxT("case $RUNLEVEL in"),
    wxT("\t2|3|5) loadcapi=Y;;"),
    wxT("\t*) loadcapi=N;;"),
    wxT("esac"),
    wxT(""),
    wxT("case $PREVLEVEL in"),
    wxT("\t2|3|5) unloadcapi=Y;;"),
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
