// The files of a package directory, as the installer looks for them beside itself.
#pragma once

// In the order they are written, which is also the order of SHA256SUMS.
const char* const PackageFiles[] = {"data.zip", "setup", "de/setup.mo", "en/setup.mo",
                                    "oeminfo.dat"};
const char* const PackageSubdirs[] = {"de", "en"};
const char ChecksumsName[] = "SHA256SUMS";
const char InstallerName[] = "setup";
const char PayloadName[] = "data.zip";
const char OemInfoName[] = "oeminfo.dat";
