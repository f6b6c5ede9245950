// Partial files: their names, the record of the names made, and the removal of what a killed
// writer left behind.
#include "os/partial_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <map>
#include <mutex>
#include <random>
#include <set>

#include "os/file_io.h"

namespace {

const std::string Mark = ".partial-";
const std::string RandomLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const size_t RandomLength = 6;
// Each try that finds its name taken is a file somebody else made; a few hundred of them in one
// directory is no accident, and the creation gives up.
const int CreationTries = 100;

// One entry of the record: "+" and the path before the file is made, "-" and the path once it
// is gone; each ends with a null byte, which no path can hold.
const char Made = '+';
const char Gone = '-';

struct Record {
    std::string Path;
    int Fd = -1;
    int Batches = 0;          // open batches of names gone
    std::string HeldEntries;  // the entries they gather
};

// The record and the reservations are shared by a writer and the thread that renames its files.
std::mutex& RecordLock() {
    static std::mutex lock;
    return lock;
}

Record& TheRecord() {
    static Record record;
    return record;
}

// Names already recorded for targets about to be written, each target's in the order made.
std::multimap<std::string, std::string>& Reserved() {
    static std::multimap<std::string, std::string> reserved;
    return reserved;
}

void CloseRecord() {
    Record& record = TheRecord();
    if (record.Fd >= 0) close(record.Fd);
    record.Fd = -1;
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file that only this program's user can have made, under no other name.
bool IsOwnSingleFile(const struct stat& entry) {
    return S_ISREG(entry.st_mode) && entry.st_nlink == 1 && entry.st_uid == geteuid();
}

bool OpenRecord() {
    Record& record = TheRecord();
    if (record.Fd >= 0) return true;
    if (record.Path.empty()) return false;
    const int fd =
        open(record.Path.c_str(),
             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    struct stat entry;
    if (fd < 0) return false;
    if (fstat(fd, &entry) != 0 || !IsOwnSingleFile(entry)) {
        close(fd);
        return false;
    }
    // The record's own directory entry must survive a crash as well as the names in it.
    SyncDirectory(DirectoryOf(record.Path));
    record.Fd = fd;
    return true;
}

void AbandonRecord() {
    CloseRecord();  // a damaged record is not written to again in this run
    TheRecord().Path.clear();
}

void Append(std::string& entries, char what, const std::string& path) {
    entries.push_back(what);
    entries += path;
    entries.push_back('\0');
}

// Durable entries reach the disk before the caller goes on; the others may be lost in a crash,
// which only leaves a name behind whose file is gone.
void NoteAll(const std::string& entries, bool durable) {
    if (!OpenRecord()) return;
    const int fd = TheRecord().Fd;
    if (!WriteAll(fd, entries.data(), entries.size()) || (durable && fdatasync(fd) != 0)) {
        AbandonRecord();
    }
}

void Note(char what, const std::string& path, bool durable) {
    std::string entry;
    Append(entry, what, path);
    NoteAll(entry, durable);
}

std::string RandomPart() {
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, RandomLetters.size() - 1);
    std::string part;
    for (size_t i = 0; i < RandomLength; ++i) part.push_back(RandomLetters[pick(generator)]);
    return part;
}

// A target's name may be as long as the system allows: the copy of it in the partial name is cut,
// at a character's start, so that the whole stays within NAME_MAX.
std::string NewPartialName(const std::string& target) {
    const size_t nameStart = target.rfind('/') + 1;  // 0 when there is no slash
    const size_t room = NAME_MAX - 1 - Mark.size() - RandomLength;
    size_t length = target.size() - nameStart;
    if (length > room) {
        length = room;
        while (length > 1 && (target[nameStart + length] & 0xC0) == 0x80) --length;
    }
    return target.substr(0, nameStart) + "." + target.substr(nameStart, length) + Mark +
           RandomPart();
}

// The name reserved first for target, taken out of the reservation; empty when there is none.
std::string TakeReservedName(const std::string& target) {
    auto& reserved = Reserved();
    const auto found = reserved.find(target);
    if (found == reserved.end()) return "";
    std::string name = found->second;
    reserved.erase(found);
    return name;
}

// Tries a reserved name, then fresh names, until one is free; make returns false with errno when
// it fails.
template <typename Make>
bool MakeUnderPartialName(const std::string& target, std::string& name, Make make) {
    std::string reserved;
    {
        std::lock_guard<std::mutex> hold(RecordLock());
        reserved = TakeReservedName(target);
    }
    for (int tries = 0; tries < CreationTries; ++tries) {
        if (reserved.empty()) {
            std::lock_guard<std::mutex> hold(RecordLock());
            name = NewPartialName(target);
            Note(Made, name, true);
        } else {
            name.swap(reserved);
            reserved.clear();
        }
        if (make(name)) return true;
        const int reason = errno;
        // Somebody else's entry may bear the name: it must never count as ours.
        {
            std::lock_guard<std::mutex> hold(RecordLock());
            Note(Gone, name, true);
        }
        errno = reason;
        if (reason != EEXIST) break;
    }
    name.clear();
    return false;
}

std::vector<std::string> ReadRecord(const std::string& path, bool& readable) {
    readable = false;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat entry;
    if (fd < 0) return {};
    std::string bytes;
    if (fstat(fd, &entry) == 0 && IsOwnSingleFile(entry)) {
        std::vector<char> block(CopyBlockSize);
        ssize_t got;
        while ((got = read(fd, block.data(), block.size())) != 0) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            bytes.append(block.data(), static_cast<size_t>(got));
        }
        readable = got == 0;
    }
    close(fd);
    std::vector<std::string> entries;
    for (size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos;
         start = end + 1) {
        entries.push_back(bytes.substr(start, end - start));
    }
    return entries;  // a last entry cut short by a crash has no null byte and is left out
}

// The names made and not known to be gone, each once, in the order they were made.
std::vector<std::string> Unfinished(const std::vector<std::string>& entries) {
    std::set<std::string> gone;
    for (const std::string& entry : entries) {
        if (!entry.empty() && entry[0] == Gone) gone.insert(entry.substr(1));
    }
    std::vector<std::string> left;
    for (const std::string& entry : entries) {
        const std::string path = entry.substr(std::min<size_t>(1, entry.size()));
        if (!entry.empty() && entry[0] == Made && gone.insert(path).second) left.push_back(path);
    }
    return left;
}

enum class Leftover { Removed, NotOurs, Stuck };

// The directory is reached as the writer reached it; the entry itself is never followed.
Leftover RemoveLeftover(const std::string& path) {
    const std::string name = NameOf(path);
    if (!IsPartialFileName(name)) return Leftover::NotOurs;
    const int dirFd = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return errno == ENOENT ? Leftover::NotOurs : Leftover::Stuck;
    struct stat entry;
    Leftover result = Leftover::NotOurs;
    if (fstatat(dirFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
        (IsOwnSingleFile(entry) || (S_ISLNK(entry.st_mode) && entry.st_uid == geteuid()))) {
        result = unlinkat(dirFd, name.c_str(), 0) == 0 ? Leftover::Removed : Leftover::Stuck;
    }
    close(dirFd);
    return result;
}

}  // namespace

bool IsPartialFileName(const std::string& name) {
    if (name.size() < 1 + 1 + Mark.size() + RandomLength || name[0] != '.') return false;
    const size_t markAt = name.size() - RandomLength - Mark.size();
    return name.compare(markAt, Mark.size(), Mark) == 0 &&
           std::all_of(name.end() - RandomLength, name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

void KeepPartialNamesIn(const std::string& recordPath) {
    std::lock_guard<std::mutex> hold(RecordLock());
    std::string held;
    held.swap(TheRecord().HeldEntries);
    if (!held.empty()) NoteAll(held, false);
    CloseRecord();
    Reserved().clear();
    TheRecord().Path = recordPath;
}

void ReservePartialNames(const std::vector<std::string>& targets) {
    std::lock_guard<std::mutex> hold(RecordLock());
    // The names reserved before and not taken are names no file will have.
    std::string released;
    for (const auto& reservation : Reserved()) Append(released, Gone, reservation.second);
    Reserved().clear();
    if (!released.empty()) NoteAll(released, false);
    std::string entries;
    for (const std::string& target : targets) {
        const std::string name = NewPartialName(target);
        Reserved().emplace(target, name);
        Append(entries, Made, name);
    }
    if (!entries.empty()) NoteAll(entries, true);
}

int CreatePartialFile(const std::string& target, std::string& name) {
    int fd = -1;
    MakeUnderPartialName(target, name, [&fd](const std::string& candidate) {
        fd = open(candidate.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        return fd >= 0;
    });
    return fd;
}

bool CreatePartialLink(const std::string& linkTarget, const std::string& target,
                       std::string& name) {
    return MakeUnderPartialName(target, name, [&linkTarget](const std::string& candidate) {
        return symlink(linkTarget.c_str(), candidate.c_str()) == 0;
    });
}

void ForgetPartialName(const std::string& name) {
    std::lock_guard<std::mutex> hold(RecordLock());
    Record& record = TheRecord();
    if (record.Batches > 0) {
        Append(record.HeldEntries, Gone, name);
    } else {
        Note(Gone, name, false);
    }
}

GoneNamesBatch::GoneNamesBatch() {
    std::lock_guard<std::mutex> hold(RecordLock());
    ++TheRecord().Batches;
}

GoneNamesBatch::~GoneNamesBatch() {
    std::lock_guard<std::mutex> hold(RecordLock());
    Record& record = TheRecord();
    if (--record.Batches == 0 && !record.HeldEntries.empty()) {
        NoteAll(record.HeldEntries, false);
        record.HeldEntries.clear();
    }
}

std::vector<std::string> RemoveRecordedPartialFiles(const std::string& recordPath) {
    bool readable = false;
    const std::vector<std::string> entries = ReadRecord(recordPath, readable);
    std::vector<std::string> removed;
    if (!readable) return removed;
    bool stuck = false;
    for (const std::string& path : Unfinished(entries)) {
        switch (RemoveLeftover(path)) {
            case Leftover::Removed:
                removed.push_back(path);
                break;
            case Leftover::Stuck:
                stuck = true;
                break;
            case Leftover::NotOurs:
                break;
        }
    }
    std::lock_guard<std::mutex> hold(RecordLock());
    if (TheRecord().Path == recordPath) CloseRecord();
    // What could not be removed now is tried again by the next run.
    if (!stuck) static_cast<void>(unlink(recordPath.c_str()));
    return removed;
}
