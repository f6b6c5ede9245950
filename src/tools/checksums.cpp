// Digests of files and the SHA256SUMS list.
#include "tools/checksums.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "tools/sha256.h"

namespace {

constexpr size_t ReadBlockSize = 256 * 1024;

bool IsDigest(const std::string& text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

// Opened without waiting for a writer, and read only as a regular file: a FIFO or a device
// named in a package would otherwise keep the check waiting or reading for ever.
bool FileSha256(const wxString& path, std::string& digest, wxString& error) {
    const int fd = open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = strerror(errno);
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        error = "not a regular file";
        return false;
    }
    Sha256 sum;
    std::vector<char> block(ReadBlockSize);
    ssize_t got;
    while ((got = read(fd, block.data(), block.size())) > 0) sum.Add(block.data(), got);
    const int reason = errno;
    close(fd);
    if (got < 0) {
        error = strerror(reason);
        return false;
    }
    digest = sum.HexDigest();
    return true;
}

wxString FormatChecksumLine(const std::string& digest, const wxString& name) {
    return wxString(digest) + "  " + name + "\n";
}

// "DIGEST  NAME" or, as sha256sum writes for binary mode, "DIGEST *NAME".
std::vector<ChecksumLine> ParseChecksums(const std::string& text) {
    std::vector<ChecksumLine> lines;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // sha256sum takes lines ending in CR LF, as a list that went through a Windows checkout.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        ChecksumLine parsed;
        parsed.Line = number;
        if (line.size() > 66 && IsDigest(line.substr(0, 64)) && line[64] == ' ' &&
            (line[65] == ' ' || line[65] == '*')) {
            parsed.Digest = line.substr(0, 64);
            parsed.Name = wxString::FromUTF8(line.substr(66));
        }
        lines.push_back(parsed);
    }
    return lines;
}
