// The archive directory: the one reader of the end record, the Zip64 end
// record and its locator, the place of the central directory and its entries,
// with 64-bit offsets and sizes throughout. Both archive faces build their own
// types from what it returns; neither searches or walks the directory itself.
// Multi-volume sets are found here but walked by the batch face alone.
#pragma once

#include <cstdint>
#include <functional>

#include "archive/format/zip_records.h"
#include "platform/stream.h"

// The end record, with the values of a Zip64 end record taken for the fields
// it marks as all ones.
struct TDirectoryEnd {
    int64_t Position = -1;           // of the end record's signature
    TZipDirectoryFileFooter Record;  // as stored, comment included
    bool Zip64 = false;              // a Zip64 end record stands before the end record
    int64_t DirectoryEnd = 0;        // where the central directory must end: that record, or the end record
    uint32_t ThisDisk = 0;           // non-zero marks the last part of a multi-volume set
    uint32_t DirectoryDisk = 0;      // the part where the central directory starts
    uint64_t EntriesOnDisk = 0;
    uint64_t TotalEntries = 0;
    uint64_t DirectorySize = 0;
    uint64_t DirectoryOffset = 0;    // as recorded

    bool MultiVolume() const { return ThisDisk != 0 || DirectoryDisk != 0; }
    // The directory holds something, or says it does.
    bool PromisesEntries() const { return TotalEntries != 0 || DirectorySize != 0; }
};

// The end record among the last bytes of a file (tail holds them, up to its
// end): the signature nearest the end whose comment reaches exactly to the
// end of the file, or failing that the nearest one whose comment fits. An
// archive comment may itself hold signatures; they are not the record. The
// position in tail, or -1 when there is none.
int64_t ChooseEndRecord(const uint8_t* tail, size_t length);

// Finds the end record in the last 65,535 + 22 bytes of the stream (the
// longest comment and the record) and reads it with its Zip64 end record.
// False when there is none.
bool ReadDirectoryEnd(TStream& stream, TDirectoryEnd& end);

// Where the central directory lies, decided once for the whole archive.
struct TDirectoryPlace {
    int64_t Start = 0;        // of the first central header
    int64_t MemberShift = 0;  // the bytes in front that the recorded offsets do not count
    // The directory of the recorded size starts at Start and ends where the
    // end record (or the Zip64 end record) begins.
    bool Fits = false;
};

// A directory read from its recorded offset must end where the end record
// (or the Zip64 end record) begins. When it does not, it may lie that much
// further on because a program was glued in front of the archive by a plain
// copy: then the directory starts there and every member has moved by as much,
// which the first member's local header must show. Else Start is the recorded
// offset and Fits is false: the walk from there decides, and fails where it
// reads no entry.
TDirectoryPlace PlaceDirectory(TStream& stream, const TDirectoryEnd& end);

// Reads the central header at the stream's position: fixed part, name, extra
// field and comment, with the Zip64 extra field's values taken and the member
// shift added to the local-header offset. False when the record is cut short,
// is not a central header, or has an empty name: an entry without a name is
// not an entry.
bool ReadDirectoryEntry(TStream& stream, int64_t memberShift, TZipDirectoryFileHeader& entry);

// Walks the central directory from place.Start, header after header, until
// the end record (or the Zip64 end record) begins, handing each entry and the
// position of its header to take. False when a record there is no entry, or
// the last one runs past the directory's end; the entries before were handed
// over.
bool WalkDirectory(TStream& stream, const TDirectoryEnd& end, const TDirectoryPlace& place,
                   const std::function<void(TZipDirectoryFileHeader&& entry, int64_t headerOffset)>& take);
