// The zip archive's end record, found and checked on our own: the reader takes an archive whose
// end record is damaged or cut short for one with no entries, and says nothing.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>

// The number of entries the end record of the file at path declares (its 64-bit form where the
// archive has one). Empty when the file cannot be read or its last bytes are not an end record:
// the record must close the file exactly, its comment included, and its count must fit the
// central directory records that precede it.
std::optional<uint64_t> DeclaredEntryCount(const wxString& path);

struct EndRecord {
    uint64_t Entries;
    // Where the central directory's first record lies in the file: its size back from the record
    // that follows it (the 64-bit end record where the archive has one), so that data in front
    // of the archive moves it as it moves the rest. Empty when the sizes cannot be true.
    std::optional<uint64_t> DirectoryStart;
};

// The declared count as above, and where the records it counts start.
std::optional<EndRecord> ReadEndRecord(const wxString& path);
