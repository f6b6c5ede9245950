/* CAPI 2.0 application interface of the Telvar ISDN driver (sample package).
 * Link with -lcapi20; the library talks to the driver through the device /dev/capi20. */
#ifndef CAPI20_H
#define CAPI20_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes, as CAPI 2.0 numbers them. */
#define CAPI20_OK 0x0000
#define CAPI20_ERR_NOT_INSTALLED 0x1009
#define CAPI20_ERR_ILLEGAL_CONTROLLER 0x2002

#define CAPI20_DEVICE "/dev/capi20"

struct capi20_version {
	unsigned int capi_major;         /* 2 */
	unsigned int capi_minor;         /* 0 */
	unsigned int manufacturer_major; /* driver release */
	unsigned int manufacturer_minor;
};

/* CAPI20_OK when the driver's device node is there, else CAPI20_ERR_NOT_INSTALLED. */
unsigned int capi20_isinstalled(void);

/* The manufacturer text of a controller (0 = the driver itself), into buffer of size bytes. */
unsigned int capi20_get_manufacturer(unsigned int controller, char *buffer, size_t size);

unsigned int capi20_get_version(unsigned int controller, struct capi20_version *version);

/* The library's interface generation: 2 for libcapi20.so.2, 3 for libcapi20.so.3. */
unsigned int capi20_interface(void);

#ifdef __cplusplus
}
#endif

#endif
