// The batch extractor's catalogue records: one TZipHeaderInfo per entry,
// filled from a central or a local header, and the end record TEndCentral.
// Reading them from a stream is the catalogue's business (batch_catalogue.cpp);
// this file only turns header bytes into records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/format/zip_directory.h"

struct TZipHeaderInfo {
    uint16_t VersionMadeBy = 0;  // 0 for a record read from a local header
    uint16_t VersionNeeded = 0;
    uint16_t Flags = 0;
    uint16_t CompressionMethod = 0;
    uint32_t TimeStamp = 0;  // DOS time in the low half, DOS date in the high half; clamped
    uint32_t Crc32 = 0;
    int64_t CompressedSize = 0;  // 0xFFFFFFFF marks a Zip64 value until its extra field is read
    int64_t UncompressedSize = 0;
    uint16_t NameLength = 0;  // of the stored name, in bytes
    uint16_t CentralExtraLength = 0;
    uint16_t LocalExtraLength = 0;  // 0 for a record read from a central header
    uint16_t CommentLength = 0;
    uint16_t DiskNumberStart = 0;
    uint16_t InternalAttributes = 0;
    uint32_t ExternalAttributes = 0;
    uint64_t LocalHeaderOffset = 0;
    int64_t CentralHeaderOffset = 0;  // 0 for a record found by the local-header scan
    std::string FileName;              // name part: after the last backslash or colon
    std::string Directory;             // folder part, ending with a backslash, or empty
    std::optional<std::string> Comment;  // read on first use
    // Found by the local-header scan with its sizes after its data and no
    // data descriptor to give them: it cannot be decoded.
    bool SizeUnknown = false;
    bool Selected = false;
    bool ConvertNames = false;

    bool Encrypted() const { return (Flags & kFlagEncrypted) != 0; }
    bool HasDataDescriptor() const { return (Flags & kFlagDataDescriptor) != 0; }
    bool HasComment() const { return CommentLength != 0; }
    bool IsFolder() const { return FileName.empty(); }
    // A symbolic link made on a Unix host (host byte 3, file type 0xA000 in
    // the high half of the attributes): its data is the link's target. It is
    // extracted as a regular file holding that text, never as a link.
    bool IsSymbolicLink() const {
        return (VersionMadeBy >> 8) == 3 && ((ExternalAttributes >> 16) & 0xF000) == 0xA000;
    }
    std::string FullName() const { return Directory + FileName; }

    // Split a decoded name (separators already backslashes) into folder part
    // and name part.
    void SetStoredName(const std::string& name);
};

// The end record as the directory reader gives it (Zip64 values taken), and
// the archive comment, which is read on first use.
struct TEndCentral : TDirectoryEnd {
    std::optional<std::string> Comment;
    int64_t CommentPosition = 0;  // in the file that holds the end record
};

// Fill a record from the fixed part of a central header (signature already
// checked), its stored name and as much of its extra field as was read; the
// name is decoded into UTF-8 (name_encoding.h).
void FillFromCentralHeader(TZipHeaderInfo& record, const TZipDirectoryFileHeader& header, const std::string& name,
                           const std::string& extra, bool oemConvert);
// The same from the fixed part of a local header.
void FillFromLocalHeader(TZipHeaderInfo& record, const TZipLocalFileHeader& header, const std::string& name,
                         const std::string& extra, bool oemConvert);

// Keep every part of a DOS stamp in range: hour at most 23, minute and
// seconds at most 59, year 1980..2099, month 1..12, day 1..31. A stamp that
// needs no clamp stays bit for bit.
uint32_t ClampTimeStamp(uint32_t stamp);
// True when the stamp's day exists in its month (the clamp does not fix that).
bool TimeStampHasValidDay(uint32_t stamp);
