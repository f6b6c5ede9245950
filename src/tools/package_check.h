// mkpayload --check: what a package directory lacks, for each machine the installer can meet and
// each component the administrator can choose, found the way the installer reads the package.
#pragma once

#include <wx/string.h>

#include <vector>

// One line per finding, without the program name and directory; empty for a package that is
// ready to ship. Directory 0 entries count as findings unless allowWorkingDirectory.
std::vector<wxString> CheckPackage(const wxString& dir, bool allowWorkingDirectory);

// Runs the check and reports it on standard output: 0 clean, 1 findings.
int ReportPackageCheck(const wxString& dir, bool allowWorkingDirectory);
