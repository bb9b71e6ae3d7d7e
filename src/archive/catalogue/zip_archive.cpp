// Locating the end record and reading the central directory.
#include "archive/catalogue/zip_archive.h"

#include <algorithm>
#include <vector>

#include "archive/format/archive_errors.h"
#include "archive/format/member_spans.h"
#include "platform/little_endian.h"

namespace {

// The longest comment an end record can announce.
constexpr int32_t kLongestComment = 65535;

}  // namespace

TZipArchive::TZipArchive(const std::string& fileName, uint16_t openMode) : TArchive(fileName, openMode) {}

int64_t TZipArchive::FindEndRecord() {
    TArchiveFileStream& stream = *stream_;
    const int64_t size = stream.Size();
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
        TZipDirectoryFileFooter footer;
        footer.ReadFixed(record);
        if (footer.Signature == signature && footer.CommentLength == 0) {
            stream.SetPosition(last);
            return last;
        }
    }

    // Else read the last bytes that can hold the record with the longest
    // comment and choose among the signatures there.
    const int64_t start = std::max<int64_t>(size - kLongestComment - kEndRecordSize, 0);
    std::vector<uint8_t> tail(static_cast<size_t>(size - start));
    stream.SetPosition(start);
    const int32_t n = stream.Read(tail.data(), static_cast<int32_t>(tail.size()));
    const int64_t at = ChooseEndRecord(tail.data(), static_cast<size_t>(std::max(n, 0)));
    if (at >= 0) {
        stream.SetPosition(start + at);
        return start + at;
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

    // A Zip64 end record stands between the directory and the end record and
    // holds the values the end record marks as all ones.
    int64_t directoryEnd = endPosition;
    TZip64End zip64;
    if (ReadZip64End(stream, endPosition, zip64)) {
        directoryEnd = zip64.Position;
        ApplyZip64End(zip64, endRecord_.CentralDirectorySize, endRecord_.CentralDirectoryOffset,
                      endRecord_.TotalEntries);
    }
    // Offsets that do not count a program glued in front are moved by its size.
    const int64_t shift = DirectoryShift(stream, directoryEnd, endRecord_.CentralDirectorySize,
                                         endRecord_.CentralDirectoryOffset);
    // Offsets are signed 32-bit positions; plain mode clamps a negative one to 0.
    stream.SetPosition(static_cast<int32_t>(endRecord_.CentralDirectoryOffset + shift));
    // Headers follow one another until the stream reaches the end record; the
    // entry count only scales the progress.
    for (uint32_t i = 1; stream.Position() < directoryEnd; ++i) {
        TZipDirectoryFileHeader header;
        if (!header.Read(stream) || !header.IsValid()) throw EZipInvalid();
        ApplyZip64Extra(header.Extra, header.UncompressedSize, header.CompressedSize, &header.LocalHeaderOffset);
        header.LocalHeaderOffset += static_cast<uint64_t>(shift);
        AddItem(std::make_unique<TZipItem>(std::move(header)));
        const uint32_t total = endRecord_.TotalEntries;
        ReportCatalogueProgress(static_cast<uint8_t>(total == 0 ? 100 : std::min<uint32_t>(i * 100 / total, 100)));
    }
    // An archive that promises members and yields none is not an empty one.
    if (Count() == 0 && (endRecord_.TotalEntries != 0 || endRecord_.CentralDirectorySize != 0)) throw EZipInvalid();
    CheckOverlaps();
    ReportCatalogueProgress(100);
}

// No two members may share bytes: each one's local header and data end
// before the next one begins.
void TZipArchive::CheckOverlaps() {
    TArchiveFileStream& stream = *stream_;
    std::vector<TMemberSpan> spans;
    spans.reserve(Count());
    for (size_t i = 0; i < Count(); ++i) {
        const TZipItem& item = ZipItem(i);
        uint8_t bytes[kLocalHeaderSize];
        // A member without its local header fails when it is extracted. The
        // headers lie a member apart: each is read alone, not with a buffer.
        if (stream.ReadAt(static_cast<int64_t>(item.LocalHeaderOffset()), bytes, kLocalHeaderSize) !=
            kLocalHeaderSize)
            continue;
        TZipLocalFileHeader header;
        header.ReadFixed(bytes);
        if (!header.IsValid()) continue;
        spans.push_back(SpanFromLocalHeader(static_cast<int64_t>(item.LocalHeaderOffset()), header,
                                            item.CompressedSize(), i));
    }
    if (const auto pair = FindOverlap(std::move(spans)))
        throw EZipOverlapped(ZipItem(pair->first).Name() + " and " + ZipItem(pair->second).Name());
}

void TZipArchive::ExtractItemToStream(TArchiveItem& item, TStream* target) {
    if (!StreamExtractHook) throw EZipNoExtraction();
    StreamExtractHook(*this, static_cast<TZipItem&>(item), target);
}
