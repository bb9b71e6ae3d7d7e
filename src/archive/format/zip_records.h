// The ZIP records as they lie on disk: local file header, central-directory
// file header, end record and data descriptor. One type per record, fields in
// file order; each Read function takes the record from the stream's position.
// All values are little-endian. A member's sizes and offset are 64-bit, as a
// Zip64 extra field may give them. Every fixed part is decoded here, through
// TFieldCursor, and nowhere else. Finding the records of the archive directory
// and walking it is zip_directory.h's business.
#pragma once

#include <cstdint>
#include <string>

#include "platform/little_endian.h"
#include "platform/stream.h"

// Signatures. The end record's is built at run time (see EndRecordSignature)
// so that no byte-exact copy of it sits in the program: an installer stub
// without an attached archive must not look like one to the end-record search.
inline constexpr uint32_t kLocalHeaderSignature = 0x04034B50u;      // "PK" 3 4
inline constexpr uint32_t kCentralHeaderSignature = 0x02014B50u;    // "PK" 1 2
uint32_t EndRecordSignature();                                       // "PK" 5 6
// The markers that open the first volume of a multi-volume set.
inline constexpr uint32_t kSpanMarker = 0x08074B50u;
inline constexpr uint32_t kSpanMarkerSingle = 0x30304B50u;

inline constexpr int kLocalHeaderSize = 30;
inline constexpr int kCentralHeaderSize = 46;
inline constexpr int kEndRecordSize = 22;

// Compression methods by their number in the headers: the ones this reader
// decodes, and AES, which marks WinZip's encryption (AE-1/AE-2) and is named
// when it is refused. Every other number is looked up by name only.
enum TZipMethod : uint16_t {
    kMethodStored = 0,
    kMethodShrunk = 1,
    kMethodReducedFirst = 2,  // reduced with factor 1, up to
    kMethodReducedLast = 5,   // factor 4
    kMethodImploded = 6,
    kMethodDeflated = 8,
    kMethodDeflate64 = 9,
    kMethodLzma = 14,
    kMethodAes = 99,
};

// General-purpose flag bits.
inline constexpr uint16_t kFlagEncrypted = 0x0001;
inline constexpr uint16_t kFlagImplode8K = 0x0002;
inline constexpr uint16_t kFlagImplode3Trees = 0x0004;
inline constexpr uint16_t kFlagLzmaEndMarker = 0x0002;  // an end marker ends LZMA data
inline constexpr uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr uint16_t kFlagStrongEncryption = 0x0040;  // PKWARE's, which no decoder here reads
inline constexpr uint16_t kFlagUtf8Names = 0x0800;  // name and comment are UTF-8

// What the two per-member headers share.
struct TZipFileHeader {
    uint32_t ExpectedSignature = 0;
    uint32_t Signature = 0;
    uint16_t VersionNeeded = 0;
    uint16_t Flags = 0;
    uint16_t Method = 0;
    uint16_t Time = 0;            // MS-DOS format
    uint16_t Date = 0;            // MS-DOS format
    uint32_t Crc32 = 0;
    uint64_t CompressedSize = 0;    // 0xFFFFFFFF marks a Zip64 value until ApplyZip64Extra
    uint64_t UncompressedSize = 0;
    uint16_t NameLength = 0;
    uint16_t ExtraLength = 0;
    std::string Name;             // exactly the stored bytes
    std::string Extra;

    bool IsValid() const { return Signature == ExpectedSignature; }
    bool Encrypted() const { return (Flags & kFlagEncrypted) != 0; }

protected:
    // The fields both headers lay out alike, version needed to extra length.
    void ReadSharedFields(TFieldCursor& fields);
};

struct TZipLocalFileHeader : TZipFileHeader {
    TZipLocalFileHeader() { ExpectedSignature = kLocalHeaderSignature; }
    // Takes the 30 fixed bytes.
    void ReadFixed(const uint8_t* bytes);
    // Reads the 30 fixed bytes, the name and the extra field. Returns false
    // when the stream ends before the whole record.
    bool Read(TStream& stream);
};

struct TZipDirectoryFileHeader : TZipFileHeader {
    TZipDirectoryFileHeader() { ExpectedSignature = kCentralHeaderSignature; }
    uint16_t VersionMadeBy = 0;
    uint16_t CommentLength = 0;
    uint16_t DiskNumberStart = 0;
    uint16_t InternalAttributes = 0;
    uint32_t ExternalAttributes = 0;
    uint64_t LocalHeaderOffset = 0;  // absolute position in the file
    std::string Comment;

    // Takes the 46 fixed bytes.
    void ReadFixed(const uint8_t* bytes);
    // Reads the 46 fixed bytes, then name, extra field and comment. Returns
    // false when the stream ends before the whole record.
    bool Read(TStream& stream);
};

// The end-of-central-directory record.
struct TZipDirectoryFileFooter {
    uint32_t Signature = 0;
    uint16_t DiskNumber = 0;             // non-zero marks a multi-volume set
    uint16_t CentralDirectoryDisk = 0;
    uint16_t EntriesOnDisk = 0;
    uint16_t TotalEntries = 0;
    uint32_t CentralDirectorySize = 0;
    uint32_t CentralDirectoryOffset = 0; // absolute position in the file
    uint16_t CommentLength = 0;
    std::string Comment;

    bool IsValid() const { return Signature == EndRecordSignature(); }
    // Takes the 22 fixed bytes.
    void ReadFixed(const uint8_t* bytes);
    // Reads the 22 fixed bytes and as much of the comment as there is.
    // Returns false when the fixed part is cut short.
    bool Read(TStream& stream);
};

// Follows a member's data when flag bit 3 is set, most often behind the
// signature "PK" 7 8 (the span marker's bytes); sizes are 8 bytes each in
// an archive with Zip64 values.
struct TZipDataDescriptor {
    uint32_t Crc32 = 0;
    uint64_t CompressedSize = 0;
    uint64_t UncompressedSize = 0;
};

// The data descriptor with its signature that ends a member whose data starts
// at dataStart: the first signature after which the compressed size is the
// distance from dataStart to it. Leaves the stream after the descriptor and
// returns true; false when there is none before the end of the stream, and
// so no way to know where the data ends.
bool FindDataDescriptor(TStream& stream, int64_t dataStart, TZipDataDescriptor& descriptor);

// Takes the values a Zip64 extended-information extra field (tag 1) holds for
// the fields set to their 32-bit all-ones mark, in the field's order:
// uncompressed size, compressed size, local header offset (offset may be
// null, as in a local header).
void ApplyZip64Extra(const std::string& extra, uint64_t& uncompressed, uint64_t& compressed, uint64_t* offset);
