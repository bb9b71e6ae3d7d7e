// Builds small ZIP archives in memory, byte by byte, so tests can make the
// malformed and unusual cases no tool writes. Offsets count from the first
// byte of the whole result, prefix included.
#pragma once

#include <cstdint>
#include <string>

#include "support/test_support.h"

struct ZipMember {
    std::string name;
    Bytes data;                 // the bytes as stored (already compressed)
    uint16_t method = 0;
    uint16_t flags = 0;
    uint16_t versionNeeded = 20;
    uint16_t versionMadeBy = 20;  // host byte 0: DOS
    uint16_t time = 0x6000;
    uint16_t date = 0x5A21;
    uint32_t crc = 0;           // CRC-32 of the uncompressed data
    uint32_t uncompressedSize = 0;
    uint32_t externalAttributes = 0x20;
    std::string extra;
    std::string comment;
    // When not empty the stored data is encrypted with this password (the
    // 12-byte header is added and counted in the compressed size).
    std::string password;
    // Sizes and CRC-32 after the data, in a data descriptor with its
    // signature (flag bit 3); the local header holds zeros for them.
    bool descriptor = false;
};

// A stored member with its CRC and size filled in.
ZipMember StoredMember(const std::string& name, const Bytes& data);

class ZipBuilder {
public:
    ZipBuilder& Prefix(const Bytes& bytes) { prefix_ = bytes; return *this; }
    ZipBuilder& Add(const ZipMember& member) { members_.push_back(member); return *this; }
    ZipBuilder& Comment(const std::string& text) { comment_ = text; return *this; }
    // Bytes put between the central directory and the end record.
    ZipBuilder& BeforeEndRecord(const Bytes& bytes) { beforeEnd_ = bytes; return *this; }
    // A Zip64 end record and its locator before the end record, whose
    // fields are then all marked as all ones, disk numbers too.
    ZipBuilder& Zip64End() { zip64_ = true; return *this; }
    // Leaves every offset counting from the archive's own start, as when the
    // prefix was glued in front of it after it was written.
    ZipBuilder& UnadjustedPrefix() { unadjusted_ = true; return *this; }
    Bytes Build() const;

    // Where the last Build put each record.
    mutable std::vector<uint32_t> localOffsets;
    mutable uint32_t centralOffset = 0;
    mutable uint32_t endOffset = 0;

private:
    Bytes prefix_;
    std::vector<ZipMember> members_;
    std::string comment_;
    Bytes beforeEnd_;
    bool zip64_ = false;
    bool unadjusted_ = false;
};

// Traditional encryption of data behind a 12-byte header whose last byte is
// the high byte of checkValue.
Bytes EncryptTraditional(const Bytes& plain, const std::string& password, uint32_t checkValue);

void Put16(Bytes& out, uint16_t v);
void Put32(Bytes& out, uint32_t v);
void Put64(Bytes& out, uint64_t v);
