/* The driver's prebuilt core, shipped as telmodbase.o and linked into the module by both
 * generated Makefiles. Freestanding: it uses nothing from the kernel or a C library. */
#include "linux.h"

/* The reflected CCITT polynomial x^16 + x^12 + x^5 + 1. */
#define FCS_POLYNOMIAL 0x8408u

const char *telmodbase_version(void)
{
	return "telmodbase 1.0";
}

unsigned int telmodbase_fcs16(unsigned int fcs, const unsigned char *data, unsigned long length)
{
	while (length--) {
		int bit;

		fcs ^= *data++;
		for (bit = 0; bit < 8; bit++)
			fcs = (fcs & 1) ? (fcs >> 1) ^ FCS_POLYNOMIAL : fcs >> 1;
	}
	return fcs & 0xffffu;
}
