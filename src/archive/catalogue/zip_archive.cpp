// Locating the end record and reading the central directory.
#include "archive/catalogue/zip_archive.h"

#include <algorithm>
#include <vector>

#include "archive/format/archive_errors.h"
#include "archive/format/member_spans.h"
#include "archive/format/zip_directory.h"
#include "platform/little_endian.h"

TZipArchive::TZipArchive(const std::string& fileName, uint16_t openMode) : TArchive(fileName, openMode) {}

int64_t TZipArchive::FindEndRecord() {
    TArchiveFileStream& stream = *stream_;
    const bool wasPlain = stream.PlainMode;
    stream.PlainMode = true;
    const int64_t remembered = stream.Position();
    // A file shorter than a record gets the stream's read error here.
    if (stream.Size() < kEndRecordSize) {
        uint8_t record[kEndRecordSize];
        stream.SetPosition(0);
        stream.ReadBuffer(record, kEndRecordSize);
    }
    if (ReadDirectoryEnd(stream, end_)) {
        stream.SetPosition(end_.Position);
        return end_.Position;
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
    const uint32_t v = TFieldCursor(head).U32();
    const bool startsWithPK = (v & 0xFFFF) == 0x4B50;
    // "PK00" opens an archive that was meant to be split and fit in one
    // piece: it reads like any other.
    const int64_t endPosition = v == kSpanMarker ? -1 : FindEndRecord();
    if (endPosition < 0) {
        if (!startsWithPK) {
            status_ = TArchiveStatus::Invalid;
            throw EZipInvalid();
        }
        // A file that starts like an archive but has no end record belongs to
        // a multi-volume set, which this reader does not read.
        throw ESpanningNotSupported();
    }
    endRecord_ = end_.Record;
    currentDisk_ = endRecord_.DiskNumber;

    // Headers follow one another until the directory reaches the end record;
    // the entry count only scales the progress.
    const TDirectoryPlace place = PlaceDirectory(stream, end_);
    uint64_t i = 0;
    const bool whole = WalkDirectory(stream, end_, place, [&](TZipDirectoryFileHeader&& header, int64_t) {
        AddItem(std::make_unique<TZipItem>(std::move(header)));
        const uint64_t total = end_.TotalEntries;
        ++i;
        ReportCatalogueProgress(static_cast<uint8_t>(total == 0 ? 100 : std::min<uint64_t>(i * 100 / total, 100)));
    });
    if (!whole) throw EZipInvalid();
    // An archive that promises members and yields none is not an empty one.
    if (Count() == 0 && end_.PromisesEntries()) throw EZipInvalid();
    CheckOverlaps();
    ReportCatalogueProgress(100);
}

// No two members may share bytes: each one's local header and data end
// before the next one begins.
void TZipArchive::CheckOverlaps() {
    TArchiveFileStream& stream = *stream_;
    std::vector<TMemberSpan> places;
    places.reserve(Count());
    for (size_t i = 0; i < Count(); ++i) {
        const uint64_t offset = ZipItem(i).LocalHeaderOffset();
        places.push_back({static_cast<int64_t>(offset), static_cast<int64_t>(offset + ZipItem(i).CompressedSize()), i});
    }
    std::vector<TMemberSpan> spans = ReadMemberSpans(
        std::move(places),
        [](void* source, int64_t position, uint8_t* buffer, int32_t count) {
            return static_cast<TArchiveFileStream*>(source)->ReadAt(position, buffer, count);
        },
        &stream);
    if (const auto pair = FindOverlap(std::move(spans)))
        throw EZipOverlapped(ZipItem(pair->first).Name() + " and " + ZipItem(pair->second).Name());
}

void TZipArchive::ExtractItemToStream(TArchiveItem& item, TStream* target) {
    if (!StreamExtractHook) throw EZipNoExtraction();
    StreamExtractHook(*this, static_cast<TZipItem&>(item), target);
}
