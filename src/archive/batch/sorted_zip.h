// The catalogue's lists: TSortedZip keeps TZipHeaderInfo records in the order
// of a TZipSortMode, inserting each at a place found by halving. The master
// list (physical order, owning) and the sorted views are both TSortedZip.
#pragma once

#include <string>
#include <vector>

#include "archive/batch/batch_records.h"
#include "platform/exceptions.h"

// The list error: an index out of range, a refused duplicate, a replacement.
class EListError : public Exception {
public:
    using Exception::Exception;
};

enum TZipSortMode : int {
    ByName = 0,
    ByFileName = 1,
    ByDirectoryName = 2,
    ByDate = 3,
    ByCompressedSize = 4,
    ByUnCompressedSize = 5,
    ByRate = 6,
    ByNone = 7,
};

// What happens to a record that compares equal to one already listed.
enum class TDuplicates {
    Ignore,  // not inserted
    Accept,  // inserted before the first equal record
    Error,   // EListError "Duplicate Object index"
};

class TSortedZip {
public:
    TSortedZip(TZipSortMode mode, TDuplicates duplicates, bool ownsObjects);
    ~TSortedZip();
    TSortedZip(const TSortedZip&) = delete;
    TSortedZip& operator=(const TSortedZip&) = delete;

    // Insert in order; returns the position, or -1 when ignored as a
    // duplicate. An owning list takes the record only when it inserts it.
    int Add(TZipHeaderInfo* record);
    TZipHeaderInfo* Items(int index) const;
    // Replacing would break the order: always EListError.
    void Put(int index, TZipHeaderInfo* record);
    int Count() const { return static_cast<int>(items_.size()); }
    // ByNone lists only: the record with this disk and local header offset.
    TZipHeaderInfo* FindPhysical(uint16_t disk, uint64_t localHeaderOffset) const;
    void Clear();

    TZipSortMode Mode() const { return mode_; }

private:
    TZipSortMode mode_;
    TDuplicates duplicates_;
    bool ownsObjects_;
    std::vector<TZipHeaderInfo*> items_;
};

// Compare a listed record A with a record B to be inserted: negative when B
// goes after A, 0 when they are equal, positive when B goes before A.
int CompareForSort(TZipSortMode mode, const TZipHeaderInfo& a, const TZipHeaderInfo& b);

// Compressed size as a whole percentage of the uncompressed size, at most 100.
int CompressionRate(const TZipHeaderInfo& record);
