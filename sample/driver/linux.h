/* Interface between the driver's module frame (linux.c) and its prebuilt core (telmodbase.o). */
#ifndef TELMOD_LINUX_H
#define TELMOD_LINUX_H

#ifndef _DRV_LINUX_
#error "linux.h belongs to the Linux driver: build with -D_DRV_LINUX_"
#endif

/* HDLC frame check sequence (16 bit, as ISDN D and B channels use it). */
#define TELMODBASE_FCS_INIT 0xffffu
/* The check value: the complemented FCS of the nine characters "123456789". */
#define TELMODBASE_FCS_CHECK 0x906eu

/* Name and version of the prebuilt core. */
const char *telmodbase_version(void);

/* Runs the frame check sequence over length bytes of data, starting from fcs. */
unsigned int telmodbase_fcs16(unsigned int fcs, const unsigned char *data, unsigned long length);

#endif
