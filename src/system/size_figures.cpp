// The size figures of the confirmation: free space where the product goes, and the short text
// form of a byte count.
#include "system/size_figures.h"

#include <wx/filename.h>

#include "os/system_info.h"

namespace {
const wxLongLong_t BytesPerKilobyte = 1024;
// Megabytes and gigabytes are decimal multiples of the kilobyte count.
const wxLongLong_t KilobytesShownAsKilobytes = 999;
const wxLongLong_t KilobytesShownAsMegabytes = 999999;
const wxLongLong_t KilobytesPerTenthMegabyte = 100;
const wxLongLong_t KilobytesPerTenthGigabyte = 100000;

// The count divided by the unit, taken upward to the next tenth.
wxString Tenths(wxLongLong_t kilobytes, wxLongLong_t perTenth, const wxChar* unit) {
    wxLongLong_t tenths = (kilobytes + perTenth - 1) / perTenth;
    return wxString::Format(wxT("%lld.%lld%s"), static_cast<long long>(tenths / 10),
                            static_cast<long long>(tenths % 10), unit);
}

// Any part of a kilobyte counts as a whole one; the split form cannot overflow near the top of
// the range.
wxLongLong_t Kilobytes(wxLongLong_t bytes) {
    if (bytes < 0) return (bytes + BytesPerKilobyte - 1) / BytesPerKilobyte;
    return bytes / BytesPerKilobyte + (bytes % BytesPerKilobyte != 0 ? 1 : 0);
}
}  // namespace

wxString FormatSize(wxLongLong_t bytes) {
    wxLongLong_t kilobytes = Kilobytes(bytes);
    if (kilobytes <= KilobytesShownAsKilobytes) {
        return wxString::Format(wxT("%lldkB"), static_cast<long long>(kilobytes));
    }
    if (kilobytes <= KilobytesShownAsMegabytes) {
        return Tenths(kilobytes, KilobytesPerTenthMegabyte, wxT("MB"));
    }
    return Tenths(kilobytes, KilobytesPerTenthGigabyte, wxT("GB"));
}

// A product directory that does not exist yet is measured on the file system that will hold it.
wxLongLong_t AvailableSpace(const wxString& dir) {
    wxFileName path = wxFileName::DirName(dir);
    while (path.GetDirCount() > 1 && !path.DirExists()) path.RemoveLastDir();
    wxLongLong_t free = 0;
    // The figure is only shown; a file system that cannot say shows as no space at all.
    if (!FreeDiskSpace(path.GetPath(wxPATH_GET_VOLUME), free)) return 0;
    return free;
}
