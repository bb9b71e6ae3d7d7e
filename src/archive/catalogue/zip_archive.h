// TZipArchive: a ZIP file opened for reading. Loads its items from the one
// reader of the archive directory (zip_directory.h) and extracts single
// members through the StreamExtractHook (see decode_member.h).
#pragma once

#include <functional>
#include <string>

#include "archive/catalogue/archive.h"
#include "archive/format/zip_directory.h"

class TZipArchive;

using TStreamExtractHook = std::function<void(TZipArchive& archive, TZipItem& item, TStream* target)>;
using TPasswordNeededEvent = std::function<void(TZipArchive& sender, std::string& password)>;

// Read access, other processes may read and write.
inline constexpr uint16_t kArchiveOpenMode = 0x40;

class TZipArchive : public TArchive {
public:
    // fileName must be a full path (contain ":" or "\"): else
    // EArchiveException "Full Path Required".
    TZipArchive(const std::string& fileName, uint16_t openMode);

    TZipItem& ZipItem(size_t index) const { return static_cast<TZipItem&>(*Item(index)); }
    const TZipDirectoryFileFooter& EndRecord() const { return endRecord_; }
    uint16_t CurrentDisk() const { return currentDisk_; }

    // The file position of the end record's signature, or -1. Leaves the
    // stream on the record when it finds one.
    int64_t FindEndRecord();

    std::string Password;
    uint8_t PasswordAttempts = 3;
    TStreamExtractHook StreamExtractHook;
    TPasswordNeededEvent PasswordNeeded;

protected:
    void ReadCatalogue() override;
    void ExtractItemToStream(TArchiveItem& item, TStream* target) override;

private:
    void CheckOverlaps();

    TDirectoryEnd end_;
    TZipDirectoryFileFooter endRecord_;
    uint16_t currentDisk_ = 0xFFFF;
};
