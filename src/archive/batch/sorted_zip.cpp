// The sorted record lists and their compare operations, one per sort mode.
#include "archive/batch/sorted_zip.h"

#include <string>

#include "platform/ascii_case.h"
#include "platform/rounded_percent.h"

namespace {

// Orders where equal records keep their arrival order never report equality:
// the newcomer simply goes after.
template <typename T>
int LargestFirstStable(T a, T b) { return a >= b ? -1 : 1; }

// A stamp whose day its month lacks cannot be taken as a date: it counts as 0.
uint32_t ComparableDate(const TZipHeaderInfo& r) { return TimeStampHasValidDay(r.TimeStamp) ? r.TimeStamp : 0; }

// Names in text order that ignores the case of the ASCII letters only.
int ByNameOrder(const TZipHeaderInfo& a, const TZipHeaderInfo& b) {
    return CompareTextAscii(a.FullName(), b.FullName());
}
int ByFileNameOrder(const TZipHeaderInfo& a, const TZipHeaderInfo& b) {
    return CompareTextAscii(a.FileName, b.FileName);
}
int ByDirectoryOrder(const TZipHeaderInfo& a, const TZipHeaderInfo& b) {
    // Entries of one folder compare equal here, so with TDuplicates::Accept each newcomer lands
    // ahead of them and the folder lists in reverse order of arrival.
    return CompareTextAscii(a.Directory, b.Directory);
}
int ByDateOrder(const TZipHeaderInfo& a, const TZipHeaderInfo& b) {
    // The date sits in the high half of the stamp, so a plain integer comparison puts the newest
    // first. A stamp such as 30 February counts as 0 and sorts to the end.
    return LargestFirstStable(ComparableDate(a), ComparableDate(b));
}
int ByCompressedOrder(const TZipHeaderInfo& a, const TZipHeaderInfo& b) {
    return LargestFirstStable(a.CompressedSize, b.CompressedSize);
}
int ByUncompressedOrder(const TZipHeaderInfo& a, const TZipHeaderInfo& b) {
    return LargestFirstStable(a.UncompressedSize, b.UncompressedSize);
}
int ByRateOrder(const TZipHeaderInfo& a, const TZipHeaderInfo& b) {
    // Unlike the date and size orders this one reports equality, so two entries that both round to
    // 50 percent fall under the list's duplicate rule.
    const int ra = CompressionRate(a), rb = CompressionRate(b);
    return ra == rb ? 0 : (ra > rb ? -1 : 1);
}
int ByNoneOrder(const TZipHeaderInfo& a, const TZipHeaderInfo& b) {
    // The disk decides before the offset, so offset 900 on disk 0 precedes offset 10 on disk 1.
    if (a.DiskNumberStart != b.DiskNumberStart) return a.DiskNumberStart < b.DiskNumberStart ? -1 : 1;
    if (a.LocalHeaderOffset != b.LocalHeaderOffset) return a.LocalHeaderOffset < b.LocalHeaderOffset ? -1 : 1;
    return 0;
}

using TCompare = int (*)(const TZipHeaderInfo&, const TZipHeaderInfo&);

// Indexed by TZipSortMode.
constexpr TCompare kCompare[] = {ByNameOrder,       ByFileNameOrder,     ByDirectoryOrder, ByDateOrder,
                                 ByCompressedOrder, ByUncompressedOrder, ByRateOrder,      ByNoneOrder};

}  // namespace

int CompareForSort(TZipSortMode mode, const TZipHeaderInfo& a, const TZipHeaderInfo& b) {
    // The mode indexes the table unchecked: it must be one of the enumerators, and the table must
    // keep their order.
    return kCompare[mode](a, b);
}

int CompressionRate(const TZipHeaderInfo& r) {
    return RoundedPercent(r.CompressedSize, r.UncompressedSize);
}

TSortedZip::TSortedZip(TZipSortMode mode, TDuplicates duplicates, bool ownsObjects)
    : mode_(mode), duplicates_(duplicates), ownsObjects_(ownsObjects) {}

TSortedZip::~TSortedZip() { Clear(); }

void TSortedZip::Clear() {
    // A list that does not own its records only forgets the pointers; it must not be read once the
    // owning list has deleted them.
    if (ownsObjects_)
        for (TZipHeaderInfo* r : items_) delete r;
    items_.clear();
}

// Halving finds the first listed record that does not go before the new one. With sizes 900, 500,
// 500, 100 and a new 500, the probes at 2 and 3 give position 3, behind its equals.
int TSortedZip::Add(TZipHeaderInfo* record) {
    const TCompare compare = kCompare[mode_];
    size_t low = 0, high = items_.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (compare(*items_[mid], *record) < 0) low = mid + 1;
        else high = mid;
    }
    // Equal records are adjacent and low is the first candidate, so this one comparison settles
    // whether a duplicate exists.
    if (low < items_.size() && compare(*items_[low], *record) == 0) {
        if (duplicates_ == TDuplicates::Ignore) return -1;
        if (duplicates_ == TDuplicates::Error) throw EListError("Duplicate Object index");
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(low), record);
    return static_cast<int>(low);
}

TZipHeaderInfo* TSortedZip::Items(int index) const {
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<size_t>(index)];
}

void TSortedZip::Put(int, TZipHeaderInfo*) { throw EListError("Cannot <Put> an Object in a sorted list!"); }

TZipHeaderInfo* TSortedZip::FindPhysical(uint16_t disk, uint64_t localHeaderOffset) const {
    // Only the two fields that ByNoneOrder reads are set in the key. The search ignores mode_, so
    // a list sorted otherwise could miss a record it holds.
    TZipHeaderInfo key;
    key.DiskNumberStart = disk;
    key.LocalHeaderOffset = localHeaderOffset;
    size_t low = 0, high = items_.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (ByNoneOrder(*items_[mid], key) < 0) low = mid + 1;
        else high = mid;
    }
    return low < items_.size() && ByNoneOrder(*items_[low], key) == 0 ? items_[low] : nullptr;
}
