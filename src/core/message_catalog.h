// The compiled message catalogs (GNU MO files) of a package, checked before the toolkit reads them.
#pragma once

#include <string>

// True when the bytes are a catalog the toolkit can read without going outside them: the magic
// number in either byte order, at least one entry (the toolkit reads the first one, the
// catalog's header, whatever the count says), both tables inside the file, and every string of
// both inside it with its terminating zero. The toolkit checks none of this but the magic number.
bool IsWholeCatalog(const std::string& bytes);
