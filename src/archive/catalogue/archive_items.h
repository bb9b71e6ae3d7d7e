// The members of a loaded archive and the list that finds them by name:
// central-directory order plus 1021 hash buckets chained through the items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/format/zip_records.h"

// One member of an archive. The ZIP kind answers every property from its
// central-directory header.
class TArchiveItem {
public:
    virtual ~TArchiveItem() = default;
    virtual uint64_t CompressedSize() const = 0;
    virtual uint32_t Crc32() const = 0;
    virtual uint32_t ExternalAttributes() const = 0;
    virtual const std::string& Name() const = 0;
    virtual bool Encrypted() const = 0;
    virtual uint16_t Date() const = 0;
    virtual uint16_t Time() const = 0;
    virtual uint64_t UncompressedSize() const = 0;

    TArchiveItem* NextInBucket = nullptr;  // the hash chain; not owned
};

class TZipItem : public TArchiveItem {
public:
    explicit TZipItem(TZipDirectoryFileHeader header);

    uint64_t CompressedSize() const override { return header_.CompressedSize; }
    uint32_t Crc32() const override { return header_.Crc32; }
    uint32_t ExternalAttributes() const override { return header_.ExternalAttributes; }
    // The stored name up to its first zero byte, decoded into UTF-8
    // (name_encoding.h); kept whole, whatever its length.
    const std::string& Name() const override { return name_; }
    bool Encrypted() const override { return header_.Encrypted(); }
    uint16_t Date() const override { return header_.Date; }
    uint16_t Time() const override { return header_.Time; }
    uint64_t UncompressedSize() const override { return header_.UncompressedSize; }

    uint16_t Method() const { return header_.Method; }
    uint16_t Flags() const { return header_.Flags; }
    uint16_t VersionNeeded() const { return header_.VersionNeeded; }
    uint16_t DiskNumberStart() const { return header_.DiskNumberStart; }
    uint64_t LocalHeaderOffset() const { return header_.LocalHeaderOffset; }
    const std::string& Extra() const { return header_.Extra; }
    const TZipDirectoryFileHeader& Header() const { return header_; }

private:
    TZipDirectoryFileHeader header_;
    std::string name_;
};

// The ELF hash of the bytes of a name.
uint32_t ElfHash(const std::string& name);

class TArchiveItemList {
public:
    static constexpr size_t kBucketCount = 1021;

    // Appends the item and links it in front of its bucket's chain. The list
    // does not own the item.
    void Add(TArchiveItem* item);
    // The index of the member of that name: exactly that name if there is
    // one, else one whose ASCII letters match in any case (the latest in the
    // list when several do); -1 when none.
    int IndexOf(const std::string& name) const;

    size_t Count() const { return items_.size(); }
    TArchiveItem* operator[](size_t index) const { return items_[index]; }
    void Clear();

private:
    std::vector<TArchiveItem*> items_;
    TArchiveItem* buckets_[kBucketCount] = {};
};
