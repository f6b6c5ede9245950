// The compiled message catalogs (GNU MO files) of a package, checked before the toolkit reads them.
#pragma once

#include <string>

// True when the bytes are a catalog the toolkit can read without going outside them: the magic
// number in either byte order, at least one entry (the toolkit reads the first one, the
// catalog's header, whatever the count says), both tables inside the file, every string of
// both inside it with its terminating zero, and a plural formula in the header no longer than a
// language needs. The toolkit checks none of this but the magic number.
bool IsWholeCatalog(const std::string& bytes);

// Whether every translation of a whole catalog has the printf conversions of its identifier (of
// its singular or its plural, for each plural form): the toolkit takes its own formats from the
// package's catalogs too (the suffix of every system error it logs among them), unchecked.
bool KeepsItsFormats(const std::string& bytes);
