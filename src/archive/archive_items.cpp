// Archive members and the hashed item list.
#include "archive/archive_items.h"

#include <algorithm>
#include <utility>

#include "archive/name_encoding.h"
#include "platform/files.h"

TZipItem::TZipItem(TZipDirectoryFileHeader header) : header_(std::move(header)) {
    // The name ends at its first NUL; without one, find gives npos and substr keeps it whole.
    name_ = DecodeEntryName(header_.Name.substr(0, header_.Name.find('\0')), header_.Flags, header_.Extra,
                            MadeByDosHost(header_.VersionMadeBy));
    DiskFileName = name_;
    std::replace(DiskFileName.begin(), DiskFileName.end(), '/', '\\');
}

uint32_t ElfHash(const std::string& name) {
    uint32_t h = 0;
    for (char ch : name) {
        h = (h << 4) + static_cast<uint8_t>(ch);
        const uint32_t g = h & 0xF0000000u;
        // Folds the top four bits into bits 4 to 7, then clears them, so the hash stays below
        // 2^28: 0x12345678 becomes 0x02345668.
        if (g != 0) h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

namespace {

// Upper-casing first puts names that differ only in ASCII case into one bucket, which IndexOf
// relies on.
size_t BucketOf(const std::string& name) { return ElfHash(AnsiUpperCase(name)) % TArchiveItemList::kBucketCount; }

// Equal but for the case of the ASCII letters a to z.
bool SameNameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return fold(x) == fold(y);
           });
}

}  // namespace

void TArchiveItemList::Add(TArchiveItem* item) {
    const size_t bucket = BucketOf(item->Name());
    // New items go to the front of the chain, so of two matching names IndexOf finds the one added
    // last.
    item->NextInBucket = buckets_[bucket];
    buckets_[bucket] = item;
    items_.push_back(item);
}

int TArchiveItemList::IndexOf(const std::string& name) const {
    for (TArchiveItem* item = buckets_[BucketOf(name)]; item != nullptr; item = item->NextInBucket) {
        if (!SameNameIgnoringAsciiCase(item->Name(), name)) continue;
        // The chain yields no position, so a linear search supplies it.
        const auto at = std::find(items_.begin(), items_.end(), item);
        return static_cast<int>(at - items_.begin());
    }
    return -1;
}

void TArchiveItemList::Clear() {
    // The items are not deleted here; Add overwrites their stale NextInBucket links if they
    // return.
    items_.clear();
    std::fill(std::begin(buckets_), std::end(buckets_), nullptr);
}
