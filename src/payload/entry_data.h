// One entry's data read straight from the archive file: the compressed bytes in large reads
// from the entry's local header on, inflated here, and checked against the central directory's
// checksum and length. The zip reader only walks the directory.
#pragma once

#include <wx/string.h>
#include <wx/zipstrm.h>

#include <functional>
#include <memory>

#include "payload/inflater.h"

enum class EntryDataOutcome {
    Whole,        // every byte handed out, checksum and length as the directory says
    Damaged,      // unreadable, cut short, failing its checksum or length, or of a kind not read
    WriteFailed,  // the sink refused a block; the rest was not read
};

class EntryData {
  public:
    // Opens the archive file for its own reads; a file that cannot be opened makes every entry
    // Damaged.
    explicit EntryData(const wxString& archivePath);
    ~EntryData();
    EntryData(const EntryData&) = delete;
    EntryData& operator=(const EntryData&) = delete;

    // Hands the entry's data to sink block by block; a sink that returns false stops the read.
    using Sink = std::function<bool(const char* data, size_t size)>;
    EntryDataOutcome Read(const wxZipEntry& entry, const Sink& sink);

    // False when the entry's sizes or offset cannot be true of this archive file: beyond its
    // end, at or above 2^63 (which the reader hands on as negative numbers), a stored entry whose
    // two sizes differ, or a deflated one claiming more than deflate can make of its bytes.
    // Every loop over an entry's data is then bounded by the file's length.
    bool NumbersFit(const wxZipEntry& entry) const;
    // Whatever its data holds, an entry can be read only when it is stored or deflated, not
    // encrypted, and its numbers fit: all of that is in the central directory.
    bool MayRead(const wxZipEntry& entry) const;

  private:
    bool DataStart(const wxZipEntry& entry, wxFileOffset& start);
    EntryDataOutcome CopyStored(const wxZipEntry& entry, wxFileOffset start, const Sink& sink);
    EntryDataOutcome CopyDeflated(const wxZipEntry& entry, wxFileOffset start, const Sink& sink);
    // Size bytes of the archive file from offset: from what In already holds, or read into In.
    // Null when they are not all there.
    const unsigned char* Input(wxFileOffset offset, size_t size);

    int Descriptor = -1;
    wxFileOffset Length = -1;  // of the archive file, taken once: it does not change while read
    // Left uninitialised: every byte is written before it is read, and clearing two blocks for
    // each archive opened cost more than reading a small one.
    std::unique_ptr<unsigned char[]> In;
    std::unique_ptr<unsigned char[]> Out;
    wxFileOffset InAt = 0;  // where the bytes In holds start in the file
    size_t InSize = 0;
    Inflater Stream;
};
