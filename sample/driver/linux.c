/* Telvar ISDN driver, Linux module frame: loads the prebuilt core (telmodbase.o) and checks that
 * it computes the HDLC frame check sequence right before the driver goes live. */
#include <linux/errno.h>
#include <linux/init.h>
#include <linux/kernel.h>
#include <linux/module.h>

#include "linux.h"

static int __init telmod_init(void)
{
	static const unsigned char check_input[] = "123456789";
	unsigned int fcs;

	fcs = telmodbase_fcs16(TELMODBASE_FCS_INIT, check_input, sizeof(check_input) - 1) ^ 0xffffu;
	if (fcs != TELMODBASE_FCS_CHECK) {
		printk(KERN_ERR "telmod: %s fails its self-test (fcs %04x)\n", telmodbase_version(), fcs);
		return -EIO;
	}
	printk(KERN_INFO "telmod: %s loaded\n", telmodbase_version());
	return 0;
}

static void __exit telmod_exit(void)
{
	printk(KERN_INFO "telmod: unloaded\n");
}

module_init(telmod_init);
module_exit(telmod_exit);

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("Telvar ISDN CAPI 2.0 driver (sample package)");
MODULE_VERSION("1.0");
