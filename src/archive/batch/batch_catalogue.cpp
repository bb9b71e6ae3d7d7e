// TBatchUnZip's catalogue: properties with their assignment rules, opening the
// archive, reading the central directory with its recoveries (the step back
// over a wrong extra length, the separate ".zfc" catalogue, the local-header
// scan), multi-disk sets, the read-only accessors and the selection of a run.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/batch/batch_run.h"
#include "archive/format/member_spans.h"
#include "archive/batch/wildcard.h"
#include "platform/ascii_case.h"
#include "platform/files.h"
#include "platform/volumes.h"

namespace {

// An executable's own bytes come first; its archive starts well after this.
constexpr int64_t kExeScanStart = 14000;
// The scan lets the window breathe every this many bytes.
constexpr int64_t kScanMessageInterval = 10240;
constexpr int kMaxDiskNumber = 999;

size_t ExtensionStart(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    return dot != std::string::npos && dot >= NameStart(path) ? dot : path.size();
}

std::string ChangeFileExt(const std::string& path, const std::string& extension) {
    return path.substr(0, ExtensionStart(path)) + extension;
}

std::string FileExtension(const std::string& path) { return path.substr(ExtensionStart(path)); }

// Up to count bytes from the stream's position, which stays where it was.
std::string PeekBytes(TStream& stream, uint16_t count) {
    std::string bytes(count, '\0');
    const int32_t n = count == 0 ? 0 : stream.Read(bytes.data(), count);
    stream.Seek(-std::max(n, 0), TSeekOrigin::Current);
    bytes.resize(static_cast<size_t>(std::max(n, 0)));
    return bytes;
}

// At least three digits, zeros in front ("%3.3d").
std::string ThreeDigits(int n) {
    std::string digits = std::to_string(n < 0 ? -static_cast<int64_t>(n) : n);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return n < 0 ? "-" + digits : digits;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void PutLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The end record of a stream, through the directory reader. An empty stream
// holds an empty one.
bool LocateEndCentral(TStream& stream, TEndCentral& end) {
    end = TEndCentral{};
    if (stream.Size() == 0) return true;
    if (!ReadDirectoryEnd(stream, end)) return false;
    end.CommentPosition = end.Position + kEndRecordSize;
    return true;
}

bool EndRecordIsValid(const TEndCentral& end) {
    return end.ThisDisk <= kMaxDiskNumber && end.DirectoryDisk <= kMaxDiskNumber && end.ThisDisk >= end.DirectoryDisk;
}

// Restores the cursor it found when it goes out of scope.
class TCursorGuard {
public:
    TCursorGuard(TBatchUI& ui, TCursor cursor) : ui_(ui), saved_(ui.Cursor()) { ui_.SetCursor(cursor); }
    ~TCursorGuard() { ui_.SetCursor(saved_); }
    TCursorGuard(const TCursorGuard&) = delete;
    TCursorGuard& operator=(const TCursorGuard&) = delete;

private:
    TBatchUI& ui_;
    TCursor saved_;
};

}  // namespace

// ---- Creation and properties -------------------------------------------------

TBatchUnZip::TBatchUnZip() { OnGetNextDisk = &TBatchUnZip::DefaultGetNextDisk; }

TBatchUnZip::~TBatchUnZip() { ClearCatalogue(); }

void TBatchUnZip::SetZipName(const std::string& value) {
    if (UpperAscii(value) == UpperAscii(zipName_)) return;
    std::string name = value;
    if (EndsWith(value, "?")) {
        const std::string folder = FolderOf(value);
        const std::string initial = !folder.empty() && DirectoryExists(folder) ? folder : "C:\\";
        std::string chosen;
        if (!UI->OpenFileDialog("Open a Zip File",
                                "Zip Files (*.ZIP)|*.zip|SFX Files (*.EXE)|*.exe|Jar Files (*.JAR)|*.jar|All Files "
                                "(*.*)|*.*",
                                initial, chosen))
            throw EUserCanceled("User canceled setting zip file name.");
        name = chosen;
    }
    zipName_ = name;
    DiscardLists();
    catalogueDate_ = 0;
    end_ = TEndCentral{};
    archive_.reset();
    scanning_ = false;
}

void TBatchUnZip::SetDestDir(const std::string& value) {
    std::string dir = value;
    if (value == "?") {
        const std::string start = DirectoryExists(destDir_) ? destDir_ : GetCurrentDir();
        if (!UI->SelectFolderDialog(start, dir)) throw EUserCanceled("User canceled Set Desination Directory");
    }
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();
    destDir_ = dir;
}

void TBatchUnZip::SetRootDir(const std::string& value) {
    rootDir_ = value;
    if (!rootDir_.empty() && rootDir_.back() != '\\') rootDir_ += '\\';
}

// ---- Accessors ---------------------------------------------------------------

int TBatchUnZip::EntryCount() const { return master_ ? master_->Count() : 0; }

void TBatchUnZip::CheckIndex(int index) const {
    if (index < 0 || index >= EntryCount() || !view_) {
        throw EListError("Index " + std::to_string(index) + " is out of range");
    }
}

const TZipHeaderInfo& TBatchUnZip::Entry(int index) const {
    CheckIndex(index);
    return *view_->Items(index);
}

std::string TBatchUnZip::EntryName(int index) const { return Entry(index).FileName; }

std::string TBatchUnZip::EntryComment(int index) {
    CheckIndex(index);
    if (!view_->Items(index)->HasComment()) return {};
    if (view_->Items(index)->Comment) return *view_->Items(index)->Comment;
    OpenArchive();
    // Opening may have read the catalogue afresh.
    CheckIndex(index);
    TZipHeaderInfo& record = *view_->Items(index);
    if (!record.Comment) {
        const int64_t here = archive_->Position();
        archive_->SetPosition(record.CentralHeaderOffset);
        ReadEntryCommentNow(record);
        archive_->SetPosition(here);
    }
    CloseArchive();
    return record.Comment.value_or(std::string());
}

void TBatchUnZip::ReadEntryCommentNow(TZipHeaderInfo& record) {
    // At the record's central header: skip the fixed part, name and extra.
    const bool acrossDisks = MultiDisk() && !catalogueFile_;
    SkipCatalogueBytes(kCentralHeaderSize + record.NameLength + record.CentralExtraLength, acrossDisks);
    ReadCommentHere(record, acrossDisks);
}

void TBatchUnZip::ReadCommentHere(TZipHeaderInfo& record, bool acrossDisks) {
    std::string text(record.CommentLength, '\0');
    const int32_t n = ReadCatalogueBytes(text.data(), record.CommentLength, acrossDisks);
    text.resize(static_cast<size_t>(std::max(n, 0)));
    record.Comment = text;
}

std::string TBatchUnZip::ArchiveComment() {
    if (end_.Record.CommentLength == 0) return {};
    if (end_.Comment) return *end_.Comment;
    OpenArchive();
    if (!end_.Comment && end_.Record.CommentLength != 0) {
        const int64_t here = archive_->Position();
        archive_->SetPosition(end_.CommentPosition);
        std::string text(end_.Record.CommentLength, '\0');
        const int32_t n = archive_->Read(text.data(), end_.Record.CommentLength);
        text.resize(static_cast<size_t>(std::max(n, 0)));
        end_.Comment = text;
        archive_->SetPosition(here);
    }
    CloseArchive();
    return end_.Comment.value_or(std::string());
}

// ---- Opening, closing, reading -----------------------------------------------

void TBatchUnZip::OpenArchive() {
    if (!archive_) archive_ = std::make_unique<TLongNameFileStream>(zipName_, fmOpenRead | fmShareDenyWrite);
    if (!master_ || FileGetDate(archive_->Handle()) != catalogueDate_) ReadDirectory();
}

void TBatchUnZip::CloseArchive() {
    if (!KeepZipOpen) archive_.reset();
}

void TBatchUnZip::ReadCatalogue() {
    for (;;) {
        const std::string nameBefore = zipName_;
        const TIncompleteZipMode modeBefore = IncompleteZipMode;
        {
            TCursorGuard cursor(*UI, TCursor::HourGlass);
            try {
                OpenArchive();
                CloseArchive();
                return;
            } catch (const EIncompleteZip&) {
                archive_.reset();
            } catch (...) {
                ClearCatalogue();
                throw;
            }
        }
        // A handler gets another try, as long as it changed something that
        // could make the next one end differently.
        if (!OnInCompleteZip || (zipName_ == nameBefore && IncompleteZipMode == modeBefore)) return;
    }
}

void TBatchUnZip::ClearCatalogue() {
    archive_.reset();
    catalogueFile_.reset();
    DiscardLists();
    end_ = TEndCentral{};
    scanning_ = false;
    catalogueDate_ = 0;
    diskCount_ = 1;
    currentDisk_ = 0;
    diskKind_ = TDiskKind::Single;
    zipName_.clear();
}

void TBatchUnZip::DiscardLists() {
    sortedView_.reset();
    view_ = nullptr;
    master_.reset();
}

TStream& TBatchUnZip::CatalogueStream() {
    if (catalogueFile_) return *catalogueFile_;
    return *archive_;
}

int32_t TBatchUnZip::ReadCatalogueBytes(void* buffer, int32_t count, bool acrossDisks) {
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = CatalogueStream().Read(out, count);
    // A record cut by the end of a disk file goes on at the start of the next.
    while (acrossDisks && done < count && currentDisk_ < static_cast<int>(end_.ThisDisk)) {
        OpenDisk(currentDisk_ + 2);
        const int32_t n = CatalogueStream().Read(out + done, count - done);
        if (n <= 0) break;
        done += n;
    }
    return done;
}

void TBatchUnZip::SkipCatalogueBytes(int64_t count, bool acrossDisks) {
    TStream& stream = CatalogueStream();
    if (!acrossDisks) {
        stream.Seek(count, TSeekOrigin::Current);
        return;
    }
    const int64_t left = stream.Size() - stream.Position();
    if (left >= count) {
        stream.Seek(count, TSeekOrigin::Current);
        return;
    }
    const int64_t rest = count - left;
    OpenDisk(currentDisk_ + 2);
    SkipCatalogueBytes(rest, acrossDisks);
}

// Reads one central header, comment included, and leaves the stream after
// it. In one file the directory reader reads it; across the parts of a
// multi-volume set it is put together from the parts' bytes, and its extra
// field is not looked at.
bool TBatchUnZip::ReadCentralRecord(TZipHeaderInfo& record, bool acrossDisks) {
    TStream& stream = CatalogueStream();
    const int64_t start = stream.Position();
    const int disk = currentDisk_;
    auto fail = [&] {
        if (currentDisk_ == disk) CatalogueStream().SetPosition(start);
        return false;
    };
    TZipDirectoryFileHeader entry;
    if (!acrossDisks) {
        if (!ReadDirectoryEntry(stream, offsetShift_, entry)) return fail();
    } else {
        uint8_t header[kCentralHeaderSize];
        if (ReadCatalogueBytes(header, kCentralHeaderSize, true) != kCentralHeaderSize) return fail();
        entry.ReadFixed(header);
        entry.Name.assign(entry.NameLength, '\0');
        if (!entry.IsValid() || entry.Name.empty() ||
            ReadCatalogueBytes(entry.Name.data(), entry.NameLength, true) != entry.NameLength)
            return fail();
        SkipCatalogueBytes(entry.ExtraLength, true);
    }
    FillFromCentralHeader(record, entry, entry.Name, entry.Extra, OEMConvert);
    record.CentralHeaderOffset = start;
    if (acrossDisks) ReadCommentHere(record, true);
    else record.Comment = std::move(entry.Comment);
    return true;
}

bool TBatchUnZip::ReadLocalRecord(TZipHeaderInfo& record) {
    const int64_t start = archive_->Position();
    uint8_t header[kLocalHeaderSize];
    auto fail = [&] {
        archive_->SetPosition(start);
        return false;
    };
    if (archive_->Read(header, kLocalHeaderSize) != kLocalHeaderSize) return fail();
    TZipLocalFileHeader fixed;
    fixed.ReadFixed(header);
    if (!fixed.IsValid()) return fail();
    std::string name(fixed.NameLength, '\0');
    if (archive_->Read(name.data(), static_cast<int32_t>(name.size())) != static_cast<int32_t>(name.size()))
        return fail();
    FillFromLocalHeader(record, fixed, name, PeekBytes(*archive_, fixed.ExtraLength), OEMConvert);
    record.LocalHeaderOffset = static_cast<uint64_t>(start);
    return true;
}

// How ReadDirectory walks the central directory, and how far it has come.
struct TBatchUnZip::TDirectoryWalk {
    bool valid = false;        // an end record was found, in the archive or its ".zfc" file
    bool separate = false;     // the directory is in the ".zfc" file
    bool scanMode = false;     // the entries come from the local headers
    bool acrossDisks = false;  // the directory may continue on the next disk
    // In one file the directory is read to its end by its size, whatever the
    // 16-bit count says (it wraps beyond 65535 entries).
    bool bySize = false;
    int64_t directoryEnd = 0;
    // What the end record promises, before a scan replaces it.
    uint64_t promisedCount = 0;
    bool promisesEntries = false;
    int total = 0;  // the entries to read
    int count = 0;  // the entries read
    // The last header read with an extra field, in case its length was wrong.
    TZipHeaderInfo* previous = nullptr;

    // One file: the directory ends where its size says; the count only
    // decides where that size falls short, and a count of 0xFFFF or more (a
    // wrapped one, or a Zip64 one) not even that. Else the count decides.
    bool Finished(int64_t position) const {
        if (scanMode || !bySize) return count >= total;
        return position >= directoryEnd && (count >= total || total >= 0xFFFF);
    }
};

void TBatchUnZip::ReadDirectory() {
    catalogueDate_ = FileGetDate(archive_->Handle());
    DiscardLists();
    catalogueFile_.reset();
    offsetShift_ = 0;

    TDirectoryWalk walk = LocateDirectory();
    if (!master_) master_ = std::make_unique<TSortedZip>(ByNone, TDuplicates::Error, true);
    walk.acrossDisks = !walk.separate && MultiDisk();
    walk.promisedCount = walk.valid ? end_.TotalEntries : 0;
    walk.promisesEntries = walk.valid && (end_.TotalEntries != 0 || end_.DirectorySize != 0);
    walk.bySize = walk.valid && !walk.acrossDisks;
    walk.directoryEnd = (walk.separate ? 0 : static_cast<int64_t>(end_.DirectoryOffset)) + end_.DirectorySize;
    walk.total = walk.scanMode ? master_->Count() : static_cast<int>(std::min<uint64_t>(end_.TotalEntries, INT32_MAX));

    WalkDirectory(walk);
    CheckWalkedDirectory(walk);
    if (MultiDisk() && end_.Record.CommentLength != 0) ReadSpannedArchiveComment(walk.separate);
    diskCount_ = static_cast<int>(end_.ThisDisk) + 1;
    if (walk.separate) currentDisk_ = 0;
    BuildView();
    catalogueFile_.reset();
}

// Finds the end record (with its Zip64 record), in the archive or else in a
// ".zfc" catalogue file beside it, and puts the catalogue stream at the
// directory's start. Without an end record the entries come from the local
// headers, as the incomplete-archive mode allows.
TBatchUnZip::TDirectoryWalk TBatchUnZip::LocateDirectory() {
    TDirectoryWalk walk;
    walk.valid = LocateEndCentral(*archive_, end_) && EndRecordIsValid(end_);
    if (!walk.valid) {
        const std::string catalogueName = ChangeFileExt(zipName_, ".zfc");
        if (FileExists(catalogueName)) {
            catalogueFile_ = std::make_unique<TLongNameFileStream>(catalogueName, fmOpenRead);
            if (LocateEndCentral(*catalogueFile_, end_)) walk.separate = walk.valid = true;
            else catalogueFile_.reset();
        }
    }
    if (!walk.valid) {
        end_ = TEndCentral{};
        if (OnInCompleteZip) OnInCompleteZip(*this, IncompleteZipMode);
        if (IncompleteZipMode == izAssumeNotAZip) throw ENotAZipFile();
        if (IncompleteZipMode == izAssumeMulti) throw EIncompleteZip();
        ScanLocalHeadersOrFail();
        walk.scanMode = true;
        return walk;
    }
    currentDisk_ = walk.separate ? 0 : static_cast<int>(end_.ThisDisk);
    diskKind_ = TDiskKind::Single;
    if (end_.ThisDisk != 0) {
        const std::string drive = UpperAscii(zipName_.substr(0, 3));
        diskKind_ = drive.size() >= 2 && drive[1] == ':' && DriveIsRemovable(drive) ? TDiskKind::Removable
                                                                                     : TDiskKind::SplitFiles;
    }
    // In one file the directory reader decides where the directory lies.
    if (!walk.separate && !MultiDisk() && end_.TotalEntries >= 1) {
        const TDirectoryPlace place = PlaceDirectory(*archive_, end_);
        offsetShift_ = place.MemberShift;
        end_.DirectoryOffset = static_cast<uint64_t>(place.Start);
    }
    if (end_.TotalEntries >= 1) {
        if (!walk.separate && MultiDisk() && static_cast<int>(end_.DirectoryDisk) != currentDisk_)
            OpenDisk(static_cast<int>(end_.DirectoryDisk) + 1);
        CatalogueStream().SetPosition(walk.separate ? 0 : static_cast<int64_t>(end_.DirectoryOffset));
    }
    return walk;
}

// Rebuilds the catalogue from the local headers; without any the file is bad.
void TBatchUnZip::ScanLocalHeadersOrFail() {
    if (!ScanLocalHeaders()) {
        ClearCatalogue();
        throw EBadZipFile();
    }
}

// Reads central headers until the directory is done. A directory that
// cannot be read is given up for the local headers, whose entries its
// headers then complete. The interface is asked to dispatch messages at every
// header: a directory of many thousand entries takes longer than a window may
// leave them waiting.
void TBatchUnZip::WalkDirectory(TDirectoryWalk& walk) {
    while (!walk.Finished(CatalogueStream().Position())) {
        if (DoProcessMessages) UI->ProcessMessages();
        auto record = std::make_unique<TZipHeaderInfo>();
        const bool acrossDisks = walk.acrossDisks && !walk.scanMode;
        bool read = ReadCentralRecord(*record, acrossDisks);
        if (!read && walk.previous && walk.previous->CentralExtraLength != 0) {
            // The previous header's extra length was wrong: step back over it.
            CatalogueStream().Seek(-static_cast<int64_t>(walk.previous->CentralExtraLength), TSeekOrigin::Current);
            walk.previous->CentralExtraLength = 0;
            read = ReadCentralRecord(*record, acrossDisks);
        }
        if (!read) {
            if (walk.scanMode || walk.Finished(CatalogueStream().Position()) ||
                (walk.bySize && walk.count >= walk.total))
                break;
            if (MultiDisk()) {
                ClearCatalogue();
                throw EBadZipFile();
            }
            // The central directory cannot be trusted: go on with the local headers.
            ScanLocalHeadersOrFail();
            walk.scanMode = true;
            walk.total = master_->Count();
            walk.count = 0;
            walk.previous = nullptr;
            continue;
        }
        // The record was read whole, comment included: later the disk that
        // holds a comment may be gone.
        TZipHeaderInfo* kept = KeepCentralRecord(record, walk.scanMode);
        walk.previous = kept && kept->CentralExtraLength != 0 ? kept : nullptr;
        ++walk.count;
    }
}

// Puts a central header into the catalogue and returns the entry it became,
// or null when it was dropped. After a scan the local header is the truth
// about its data: a central header lends its fields only to the entry of
// the same name at its offset, and only once.
TZipHeaderInfo* TBatchUnZip::KeepCentralRecord(std::unique_ptr<TZipHeaderInfo>& record, bool scanMode) {
    if (scanMode) {
        TZipHeaderInfo* kept = master_->FindPhysical(record->DiskNumberStart, record->LocalHeaderOffset);
        if (!kept || kept->CentralHeaderOffset != 0 || kept->FullName() != record->FullName()) return nullptr;
        const uint64_t offset = kept->LocalHeaderOffset;
        *kept = *record;
        kept->LocalHeaderOffset = offset;
        return kept;
    }
    try {
        master_->Add(record.get());
        return record.release();
    } catch (const EListError&) {
        // Two central headers name one local header: their data is the same bytes.
        const TZipHeaderInfo* first = master_->FindPhysical(record->DiskNumberStart, record->LocalHeaderOffset);
        const std::string names = (first ? first->FullName() : std::string()) + " and " + record->FullName();
        ClearCatalogue();
        throw EOverlappedEntries("Overlapped entries (possible zip bomb): " + names);
    }
}

// What the walk found against what the end record promised: no entries where
// some were promised fails the archive, overlapping entries too; a scan or a
// count that differs is said as a warning.
void TBatchUnZip::CheckWalkedDirectory(const TDirectoryWalk& walk) {
    if (walk.promisesEntries && master_->Count() == 0) {
        ClearCatalogue();
        throw EEmptyCatalogue();
    }
    if (!MultiDisk()) CheckOverlaps();
    if (walk.scanMode) {
        Warn("the central directory cannot be read; the entries were taken from the local headers");
        return;
    }
    // Without a Zip64 end record 0xFFFF stands for "this many or more".
    uint64_t expected = walk.promisedCount;
    if (!end_.Zip64 && expected == 0xFFFF && !MultiDisk())
        expected = std::max<uint64_t>(static_cast<uint64_t>(walk.count), 0xFFFF);
    if (static_cast<uint64_t>(walk.count) != expected)
        Warn("the end record counts " + std::to_string(expected) + " entries, the central directory holds " +
             std::to_string(walk.count));
}

// The archive comment of a multi-volume set, read while its disk is in.
void TBatchUnZip::ReadSpannedArchiveComment(bool separate) {
    if (!separate && currentDisk_ != static_cast<int>(end_.ThisDisk)) OpenDisk(static_cast<int>(end_.ThisDisk) + 1);
    TStream& holder = separate ? static_cast<TStream&>(*catalogueFile_) : *archive_;
    holder.SetPosition(end_.CommentPosition);
    std::string text(end_.Record.CommentLength, '\0');
    const int32_t n = holder.Read(text.data(), end_.Record.CommentLength);
    text.resize(static_cast<size_t>(std::max(n, 0)));
    end_.Comment = text;
}

void TBatchUnZip::Warn(const std::string& text) {
    if (OnCatalogueWarning) OnCatalogueWarning(*this, text);
}

// No two entries of a single-file archive may share bytes: each one's local
// header and data must end before the next one begins.
void TBatchUnZip::CheckOverlaps() {
    std::vector<TMemberSpan> places;
    places.reserve(static_cast<size_t>(master_->Count()));
    for (int i = 0; i < master_->Count(); ++i) {
        const TZipHeaderInfo& record = *master_->Items(i);
        const uint64_t end = record.LocalHeaderOffset + static_cast<uint64_t>(record.CompressedSize);
        places.push_back(
            {static_cast<int64_t>(record.LocalHeaderOffset), static_cast<int64_t>(end), static_cast<size_t>(i)});
    }
    std::vector<TMemberSpan> spans = ReadMemberSpans(
        std::move(places),
        [](void* source, int64_t position, uint8_t* buffer, int32_t count) {
            return static_cast<TLongNameFileStream*>(source)->ReadAt(position, buffer, count);
        },
        archive_.get());
    if (const auto pair = FindOverlap(std::move(spans))) {
        const std::string names =
            master_->Items(static_cast<int>(pair->first))->FullName() + " and " +
            master_->Items(static_cast<int>(pair->second))->FullName();
        ClearCatalogue();
        throw EOverlappedEntries("Overlapped entries (possible zip bomb): " + names);
    }
}

bool TBatchUnZip::ScanLocalHeaders() {
    if (scanning_) return false;
    scanning_ = true;
    DiscardLists();

    const int64_t start = UpperAscii(FileExtension(zipName_)) == ".EXE" ? kExeScanStart : 0;
    archive_->SetPosition(start);
    uint8_t signature[4];
    PutLE32(signature, kLocalHeaderSignature);
    int matched = 0;
    int64_t examined = 0;
    uint8_t byte = 0;
    for (;;) {
        if (archive_->Read(&byte, 1) != 1) return false;
        if (DoProcessMessages && ++examined % kScanMessageInterval == 0) UI->ProcessMessages();
        matched = byte == signature[matched] ? matched + 1 : (byte == signature[0] ? 1 : 0);
        if (matched < 4) continue;
        matched = 0;
        uint8_t version[2];
        if (archive_->Read(version, 2) != 2) return false;
        // A version above 9.x is not a real header; search on after it.
        if (version[1] < 10) break;
    }
    archive_->Seek(-6, TSeekOrigin::Current);

    master_ = std::make_unique<TSortedZip>(ByNone, TDuplicates::Error, true);
    for (;;) {
        auto record = std::make_unique<TZipHeaderInfo>();
        if (!ReadLocalRecord(*record)) break;
        const int64_t dataStart = archive_->Position() + record->LocalExtraLength;
        int64_t next = dataStart + record->CompressedSize;
        // Sizes that follow the data are found through the data descriptor's
        // signature. Without one the entry's end is not known: it is kept,
        // to fail by name, and the scan ends there.
        TZipDataDescriptor descriptor;
        const bool sizesAfter = record->HasDataDescriptor() && record->CompressedSize == 0;
        if (sizesAfter && FindDataDescriptor(*archive_, dataStart, descriptor)) {
            record->Crc32 = descriptor.Crc32;
            record->CompressedSize = static_cast<int64_t>(descriptor.CompressedSize);
            record->UncompressedSize = static_cast<int64_t>(descriptor.UncompressedSize);
            next = archive_->Position();
        } else if (sizesAfter) {
            record->SizeUnknown = true;
        } else if (record->HasDataDescriptor()) {
            next += 16;
        }
        const bool last = record->SizeUnknown;
        try {
            master_->Add(record.get());
            record.release();
        } catch (const EListError&) {
            break;
        }
        if (last) break;
        archive_->SetPosition(next);
    }
    const int64_t stop = archive_->Position();
    end_.ThisDisk = 0;
    end_.DirectoryOffset = static_cast<uint64_t>(stop);
    end_.TotalEntries = static_cast<uint64_t>(master_->Count());
    currentDisk_ = 0;
    diskCount_ = 1;
    return true;
}

void TBatchUnZip::BuildView() {
    sortedView_.reset();
    if (SortMode == ByNone) {
        view_ = master_.get();
        return;
    }
    sortedView_ = std::make_unique<TSortedZip>(SortMode, TDuplicates::Accept, false);
    for (int i = 0; i < master_->Count(); ++i) sortedView_->Add(master_->Items(i));
    view_ = sortedView_.get();
}

// ---- Multi-disk sets ---------------------------------------------------------

void TBatchUnZip::OpenDisk(int diskNumber) {
    archive_.reset();
    std::string fName = zipName_;
    for (;;) {
        if (OnGetNextDisk) OnGetNextDisk(*this, diskNumber, fName);
        if (diskKind_ == TDiskKind::Removable && !fName.empty() &&
            !EndsWith(VolumeLabel(UpperAscii(zipName_.substr(0, 3))), ThreeDigits(diskNumber)))
            continue;
        if (fName.empty()) throw EUserCanceled("User canceled loading new disk.");
        if (FileExists(fName)) break;
    }
    archive_ = std::make_unique<TLongNameFileStream>(fName, fmOpenRead);
    currentDisk_ = diskNumber - 1;
    catalogueDate_ = FileGetDate(archive_->Handle());
    zipName_ = fName;
}

void TBatchUnZip::DefaultGetNextDisk(TBatchUnZip& sender, int nextDisk, std::string& fName) {
    if (sender.diskKind_ == TDiskKind::Removable) {
        TCursorGuard cursor(*sender.UI, TCursor::Default);
        const TMsgResult answer = sender.UI->MessageBox(
            "Please insert disk " + std::to_string(nextDisk) + " of the multi-disk set.", "", TMsgButtons::OKCancel);
        if (answer == TMsgResult::Cancel) fName.clear();
        return;
    }
    std::string extension = ".";
    extension += ThreeDigits(nextDisk);
    fName = ChangeFileExt(fName, extension);
    // Asking again would give the same name: a missing split file ends the request.
    if (!FileExists(fName)) fName.clear();
}

// ---- Selection ---------------------------------------------------------------

void TBatchUnZip::Select() {
    fileCount_ = 0;
    std::vector<std::string> patterns;
    patterns.reserve(FilesList.size());
    for (const std::string& line : FilesList) patterns.push_back(LowerAscii(line));
    if (!view_) return;
    for (int i = 0; i < view_->Count(); ++i) {
        TZipHeaderInfo& record = *view_->Items(i);
        record.Selected = DoAll;
        if (record.IsFolder() && !RecreateDirs) {
            record.Selected = false;
            continue;
        }
        if (!record.Selected) {
            const std::string text = LowerAscii(record.FullName());
            record.Selected = std::any_of(patterns.begin(), patterns.end(),
                                          [&](const std::string& pattern) { return WildcardMatch(pattern, text); });
        }
        if (record.Selected) {
            totalBytes_ += record.UncompressedSize;
            ++fileCount_;
        }
    }
}
