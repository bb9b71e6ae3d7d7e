// Locating the end record and reading the central directory.
#include "archive/zip_archive.h"

#include <algorithm>
#include <vector>

#include "archive/archive_errors.h"

namespace {

constexpr int32_t kFirstWindow = 512;
constexpr int32_t kLargestWindow = 65536;
// Consecutive windows overlap by one byte less than a whole end record, so a
// record that straddles the border of two windows lies whole in the later one.
constexpr int32_t kWindowOverlap = kEndRecordSize - 1;

}  // namespace

TZipArchive::TZipArchive(const std::string& fileName, uint16_t openMode) : TArchive(fileName, openMode) {}

int64_t TZipArchive::FindEndRecord() {
    TArchiveFileStream& stream = *stream_;
    const int64_t size = stream.Size();
    const int32_t largest = size > 0 && size < kLargestWindow ? static_cast<int32_t>(size) : kLargestWindow;
    const bool wasPlain = stream.PlainMode;
    stream.PlainMode = true;
    const int64_t remembered = stream.Position();
    const uint32_t signature = EndRecordSignature();

    // An archive without comment has its end record in the last 22 bytes.
    // Plain mode clamps the position, so a file shorter than a record gets
    // the stream's read error here.
    const int64_t last = stream.Seek(-kEndRecordSize, TSeekOrigin::End);
    if (last >= 0) {
        uint8_t record[kEndRecordSize];
        stream.ReadBuffer(record, kEndRecordSize);
        if (GetLE32(record) == signature && GetLE16(record + 20) == 0) {
            stream.SetPosition(last);
            return last;
        }
    }

    // Else scan backwards in windows growing from 512 bytes to 64 KiB. The
    // hits of a window are tried from its end backwards; a record is taken
    // when its comment fits between it and the end of the file.
    std::vector<uint8_t> window(static_cast<size_t>(std::max(largest, kFirstWindow)));
    int32_t w = kFirstWindow;
    int64_t d = -kFirstWindow;
    for (bool lastWindow = false; !lastWindow;) {
        int64_t start = stream.Seek(size + d, TSeekOrigin::Beginning);
        if (size + d <= 0) {
            start = stream.Seek(0, TSeekOrigin::Beginning);
            lastWindow = true;
        }
        const int32_t n = stream.Read(window.data(), w);
        for (int32_t p = n - kEndRecordSize; p >= 0; --p) {
            if (GetLE32(&window[static_cast<size_t>(p)]) != signature) continue;
            const uint16_t commentLength = GetLE16(&window[static_cast<size_t>(p) + 20]);
            if (-d - p - kEndRecordSize >= commentLength) {
                stream.SetPosition(start + p);
                return start + p;
            }
        }
        if (w < largest) w = std::min(w * 2, largest);
        d -= w - kWindowOverlap;
    }
    stream.SetPosition(remembered);
    stream.PlainMode = wasPlain;
    return -1;
}

void TZipArchive::ReadCatalogue() {
    TArchiveFileStream& stream = *stream_;
    if (stream.Size() == 0) return;

    stream.SetPosition(0);
    uint8_t head[4] = {};
    stream.Read(head, 4);
    const uint32_t v = GetLE32(head);
    const bool startsWithPK = (v & 0xFFFF) == 0x4B50;
    const int64_t endPosition = (v == kSpanMarker || v == kSpanMarkerSingle) ? -1 : FindEndRecord();
    if (endPosition < 0) {
        if (!startsWithPK) {
            status_ = TArchiveStatus::Invalid;
            throw EZipInvalid();
        }
        // A file that starts like an archive but has no end record belongs to
        // a multi-volume set, which this reader does not read.
        throw ESpanningNotSupported();
    }

    stream.SetPosition(endPosition);
    if (!endRecord_.Read(stream) || !endRecord_.IsValid()) throw EZipInvalid();
    currentDisk_ = endRecord_.DiskNumber;
    if (currentDisk_ != 0) multiVolume_ = true;

    // Offsets are signed 32-bit positions; plain mode clamps a negative one to 0.
    stream.SetPosition(static_cast<int32_t>(endRecord_.CentralDirectoryOffset));
    // Headers follow one another until the stream reaches the end record; the
    // entry count only scales the progress.
    for (uint32_t i = 1; stream.Position() < endPosition; ++i) {
        TZipDirectoryFileHeader header;
        if (!header.Read(stream) || !header.IsValid()) throw EZipInvalid();
        AddItem(std::make_unique<TZipItem>(std::move(header)));
        const uint32_t total = endRecord_.TotalEntries;
        ReportCatalogueProgress(static_cast<uint8_t>(total == 0 ? 100 : std::min<uint32_t>(i * 100 / total, 100)));
    }
    ReportCatalogueProgress(100);
    modified_ = false;
}

void TZipArchive::ExtractItemToStream(TArchiveItem& item, TStream* target) {
    if (!StreamExtractHook) throw EZipNoExtraction();
    StreamExtractHook(*this, static_cast<TZipItem&>(item), target);
}
