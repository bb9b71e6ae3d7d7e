// Archive members and the hashed item list.
#include "archive/catalogue/archive_items.h"

#include <algorithm>
#include <utility>

#include "archive/format/name_encoding.h"
#include "platform/ascii_case.h"
#include "platform/files.h"

TZipItem::TZipItem(TZipDirectoryFileHeader header) : header_(std::move(header)) {
    name_ = DecodeEntryName(header_.Name.substr(0, header_.Name.find('\0')), header_.Flags, header_.Extra,
                            MadeByDosHost(header_.VersionMadeBy));
}

uint32_t ElfHash(const std::string& name) {
    uint32_t h = 0;
    for (char ch : name) {
        h = (h << 4) + static_cast<uint8_t>(ch);
        const uint32_t g = h & 0xF0000000u;
        if (g != 0) h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

namespace {

size_t BucketOf(const std::string& name) { return ElfHash(AnsiUpperCase(name)) % TArchiveItemList::kBucketCount; }

}  // namespace

void TArchiveItemList::Add(TArchiveItem* item) {
    const size_t bucket = BucketOf(item->Name());
    item->NextInBucket = buckets_[bucket];
    buckets_[bucket] = item;
    items_.push_back(item);
}

int TArchiveItemList::IndexOf(const std::string& name) const {
    // A member of exactly that name wins over one that differs in the case of
    // its letters; among those, the one the chain holds first.
    TArchiveItem* found = nullptr;
    for (TArchiveItem* item = buckets_[BucketOf(name)]; item != nullptr; item = item->NextInBucket) {
        if (item->Name() == name) {
            found = item;
            break;
        }
        if (!found && SameTextAscii(item->Name(), name)) found = item;
    }
    if (found == nullptr) return -1;
    return static_cast<int>(std::find(items_.begin(), items_.end(), found) - items_.begin());
}

void TArchiveItemList::Clear() {
    items_.clear();
    std::fill(std::begin(buckets_), std::end(buckets_), nullptr);
}
