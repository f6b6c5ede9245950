/* The CAPI 2.0 library of the sample package, built four times: libcapi20.so.2 and .so.3 for
 * 32-bit programs, libcapi20_64.so.2 and .so.3 for 64-bit ones (CAPI20_INTERFACE says which). */
#include "capi20.h"

#include <string.h>
#include <sys/stat.h>

#ifndef CAPI20_INTERFACE
#error "build with -DCAPI20_INTERFACE=2 or 3"
#endif

#define MANUFACTURER "Telvar ISDN sample"
#define CONTROLLER_COUNT 1

unsigned int capi20_isinstalled(void)
{
	struct stat device;

	if (stat(CAPI20_DEVICE, &device) == 0 && S_ISCHR(device.st_mode))
		return CAPI20_OK;
	return CAPI20_ERR_NOT_INSTALLED;
}

unsigned int capi20_get_manufacturer(unsigned int controller, char *buffer, size_t size)
{
	if (controller > CONTROLLER_COUNT)
		return CAPI20_ERR_ILLEGAL_CONTROLLER;
	if (size > 0) {
		strncpy(buffer, MANUFACTURER, size - 1);
		buffer[size - 1] = '\0';
	}
	return CAPI20_OK;
}

unsigned int capi20_get_version(unsigned int controller, struct capi20_version *version)
{
	if (controller > CONTROLLER_COUNT)
		return CAPI20_ERR_ILLEGAL_CONTROLLER;
	version->capi_major = 2;
	version->capi_minor = 0;
	version->manufacturer_major = 1;
	version->manufacturer_minor = 0;
	return CAPI20_OK;
}

unsigned int capi20_interface(void)
{
	return CAPI20_INTERFACE;
}
