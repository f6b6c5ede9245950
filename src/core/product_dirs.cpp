// The product directory and the payload's target directories.
#include "core/product_dirs.h"

namespace {
const wxChar ProductParent[] = wxT("/usr/lib/");
const wxChar ProductShortName[] = wxT("telvar");
// In the order of directory numbers 2, 3 and 4; each brings its own leading slash because it is
// appended directly to the product directory.
const wxChar* const ProductSubdirs[] = {wxT("/de"), wxT("/en"), wxT("/build")};
}  // namespace

wxString ProductDirectory() {
    return wxString(ProductParent) + ProductShortName;
}

wxArrayString PayloadTargetDirs(const wxString& productDir) {
    wxArrayString dirs;
    // Number 0, the working directory, has to come first.
    dirs.push_back(wxString());
    dirs.push_back(productDir);
    for (const wxChar* subdir : ProductSubdirs) dirs.push_back(productDir + subdir);
    return dirs;
}
