// TBatchUnZip's extraction run: selection, password checks, overwrite rules,
// decoding into a file beside the destination or into a caller's stream,
// CRC-32 verdicts, time stamps and attributes, and the events of each step.
//
// An entry bound for a file that exists already is decoded into a temporary
// file in the target's folder and put in place only after its CRC-32 matched,
// so a failed entry (bad CRC-32, wrong password, an error that ends the run)
// never destroys or half-writes what was there before, and leaves no partial
// file behind. A handler that sets Retry in OnSkippingFile (or calls
// RetryEntry from OnBadCRC) has the entry processed again from its start.
#include <algorithm>
#include <optional>

#include "archive/batch/batch_run.h"
#include "archive/format/crc32.h"
#include "archive/format/entry_names.h"
#include "archive/methods/method_table.h"
#include "platform/ascii_case.h"
#include "platform/rounded_percent.h"
#include "platform/with_cleanup.h"
#include "platform/files.h"

namespace {

bool StartsWithNoCase(const std::string& text, const std::string& head) {
    return text.size() >= head.size() && SameTextAscii(std::string_view(text).substr(0, head.size()), head);
}

// The file an entry is decoded into. When something exists at the target it
// is a temporary file beside it, so the existing file stays as it was until
// the entry has proved good; otherwise the target itself. Either way it is
// deleted when it goes out of scope without having been put in place.
class TPendingFile {
public:
    explicit TPendingFile(const std::string& target) : target_(target), fileName_(target) {
        if (FileGetAttr(target) == -1) return;
        const std::string folder = FolderOf(target);
        for (unsigned n = 0;; ++n) {
            fileName_ = WithBackslash(folder) + "~unz" + std::to_string(n) + ".tmp";
            if (FileGetAttr(fileName_) == -1) break;  // neither file nor folder
        }
    }
    ~TPendingFile() {
        stream_.reset();
        if (!placed_) RemoveFile(fileName_);
    }
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    // False when the file can't be created; osError then holds the system's code.
    bool Create(bool flushOnClose, int& osError) {
        try {
            stream_ = std::make_unique<TLongNameFileStream>(fileName_, fmCreate, kBatchBufferSize, flushOnClose);
        } catch (const EStreamError&) {
            osError = GetLastOSError();
            return false;
        }
        return true;
    }
    TStream& Stream() { return *stream_; }

    // Write what is pending, stamp the file when asked to, close it. False
    // when the data did not all reach the file.
    bool Finish(std::optional<uint32_t> stamp, int& osError) {
        bool ok = stream_->FlushBuffer();
        if (!ok) osError = GetLastOSError();
        if (ok && stamp) FileSetDate(stream_->Handle(), static_cast<int32_t>(*stamp));
        ok = stream_->Close() && ok;
        stream_.reset();
        return ok;
    }
    bool PutInPlace(int& osError) {
        placed_ = fileName_ == target_ || RenameFile(fileName_, target_);
        if (!placed_) osError = GetLastOSError();
        return placed_;
    }

private:
    std::string target_;
    std::string fileName_;
    std::unique_ptr<TLongNameFileStream> stream_;
    bool placed_ = false;
};

}  // namespace

// ---- The two operations ------------------------------------------------------

int TBatchUnZip::UnZipFiles() {
    ReadCatalogue();
    OpenArchive();
    return WithCleanup([&] { return Run(); }, [&] { CloseArchive(); });
}

int TBatchUnZip::UnZipToMemory(TStream* Stream, const std::string& Name) {
    const size_t first = Name.find_first_not_of(' ');
    if (!Stream || first == std::string::npos) return 0;
    targetStream_ = Stream;
    return WithCleanup(
        [&] {
            OpenArchive();
            FilesList.assign(1, Name);
            return Run();
        },
        [&] {
            targetStream_ = nullptr;
            CloseArchive();
        });
}

// ---- The run -----------------------------------------------------------------

int TBatchUnZip::Run() {
    const bool keepWasSet = KeepZipOpen;
    KeepZipOpen = true;
    TSortedZip* const ownView = view_;
    extractedCount_ = 0;
    auto finish = [&] {
        run_.reset();
        FilesList.clear();
        view_ = ownView;
        WithCleanup([&] { if (OnUnZipComplete) OnUnZipComplete(*this, extractedCount_); },
                    [&] { KeepZipOpen = keepWasSet; });
    };
    WithCleanup([&] {
        run_ = std::make_unique<TRunState>();
        if (!destDir_.empty() && !DirectoryExists(destDir_)) ForceDirectories(destDir_);
        // A multi-disk set is read in physical order, disk after disk.
        if (MultiDisk() && SortMode != ByNone) view_ = master_.get();
        totalBytes_ = 0;
        bytesDone_ = 0;
        Select();
        bool stopNow = false;
        if (OnStartUnZipInfo) OnStartUnZipInfo(*this, fileCount_, totalBytes_, stopNow);
        if (fileCount_ > 0 && !stopNow) {
            // A handler may discard the catalogue under our feet; then stop.
            for (int i = 0; view_ && i < view_->Count(); ++i) {
                if (!DoAll && !view_->Items(i)->Selected) continue;
                // A retried entry counts its bytes afresh.
                const int64_t doneBefore = bytesDone_;
                do {
                    bytesDone_ = doneBefore;
                    UnZipEntry(i);
                } while (retry_ && view_ && i < view_->Count());
            }
        }
    }, finish);
    return extractedCount_;
}

// The stored folder below the destination: RootDir cut off, and for an
// absolute one its drive and leading backslashes. Empty without RecreateDirs.
std::string TBatchUnZip::EntryRelativeFolder(const TZipHeaderInfo& record) const {
    if (!RecreateDirs) return {};
    std::string rest = record.Directory;
    if (!rootDir_.empty() && StartsWithNoCase(rest, rootDir_)) rest.erase(0, rootDir_.size());
    return StripDrivesAndRoots(rest);
}

std::string TBatchUnZip::EntryDestDir(const TZipHeaderInfo& record) const {
    if (!RecreateDirs || record.Directory.empty()) return destDir_ + "\\";
    const std::string relative = EntryRelativeFolder(record);
    std::string rest = record.Directory;
    if (!rootDir_.empty() && StartsWithNoCase(rest, rootDir_)) rest.erase(0, rootDir_.size());
    if (relative == rest) return destDir_ + "\\" + rest;
    // A stored folder that is absolute still goes below the destination (the
    // current folder when there is none).
    std::string base = destDir_.empty() ? GetCurrentDir() : destDir_;
    if (!base.empty() && base.back() == '\\') base.pop_back();
    return base + "\\" + relative;
}

// A handler that sets Retry has the entry processed once more (after the
// user removed the cause); its bytes then stay in the total.
void TBatchUnZip::SkipEntry(TSkipReason reason, const std::string& fName, int fileIndex) {
    bool retry = false;
    if (OnSkippingFile) OnSkippingFile(*this, reason, fName, fileIndex, retry);
    failureCode_ = 0;
    retry_ = retry;
    if (!retry) totalBytes_ -= run_->work.UncompressedSize;
}

void TBatchUnZip::ReadArchiveData(void* buffer, int32_t count) {
    if (ReadCatalogueBytes(buffer, count, MultiDisk()) != count) throw EFatalUnzipError();
}

bool TBatchUnZip::PasswordFits(int fileIndex, int64_t dataStart) {
    TRunState& r = *run_;
    const uint32_t checkValue = HeaderCheckValue(r.work.Flags, static_cast<uint16_t>(r.work.TimeStamp), r.work.Crc32);
    const int disk = currentDisk_;
    for (;;) {
        uint8_t header[kEncryptionHeaderSize];
        ReadArchiveData(header, kEncryptionHeaderSize);
        r.compressedLeft -= kEncryptionHeaderSize;
        // Any password that gives the check byte passes, the empty one too.
        if (r.decryption.TakeHeader(header, ZipPassword, checkValue)) return true;
        std::string newPassword = ZipPassword;
        if (OnBadPassword) OnBadPassword(*this, fileIndex, newPassword);
        if (!OnBadPassword || newPassword == ZipPassword) {
            SkipEntry(srBadPassword, r.work.FullName(), fileIndex);
            return false;
        }
        ZipPassword = newPassword;
        if (currentDisk_ != disk) OpenDisk(disk + 1);
        archive_->SetPosition(dataStart);
        r.compressedLeft += kEncryptionHeaderSize;
    }
}

bool TBatchUnZip::KeepExistingFile(const std::string& fName, int fileIndex, std::string& promptName) {
    switch (OverwriteMode) {
    case Always:
        return false;
    case Never:
        return true;
    case Prompt: {
        if (OnPromptForOverwrite) {
            bool overwrite = false;
            OnPromptForOverwrite(*this, overwrite, fileIndex, promptName);
            return !overwrite;
        }
        return UI->MessageBox("Replace existing file " + EntryName(fileIndex) + "?", "File Exists Alert",
                              TMsgButtons::YesNo) != TMsgResult::Yes;
    }
    case ifNewer:
    case ifOlder: {
        // Both sides as DOS stamps: packed date and time order like the moments.
        int32_t existing = -1;
        {
            const FileHandle handle = FileOpen(fName, fmOpenRead | fmShareDenyNone);
            if (handle != InvalidFileHandle) {
                existing = FileGetDate(handle);
                FileClose(handle);
            }
        }
        const uint32_t entry = run_->work.TimeStamp;
        const auto file = static_cast<uint32_t>(existing);
        return OverwriteMode == ifNewer ? !(entry > file) : !(entry < file);
    }
    }
    return true;
}

// Reads the entry's local header and finds where its data begins. False when
// there is no local header where the catalogue points, or when the data would
// run past the end of a single-file archive.
bool TBatchUnZip::ReadLocalHeader(int64_t& dataStart) {
    TRunState& r = *run_;
    if (MultiDisk() && r.work.DiskNumberStart != currentDisk_) OpenDisk(r.work.DiskNumberStart + 1);
    archive_->SetPosition(static_cast<int64_t>(r.work.LocalHeaderOffset));
    uint8_t header[kLocalHeaderSize];
    try {
        ReadArchiveData(header, kLocalHeaderSize);
    } catch (const EFatalUnzipError&) {
        return false;
    }
    TZipLocalFileHeader fixed;
    fixed.ReadFixed(header);
    if (!fixed.IsValid()) return false;
    r.work.LocalExtraLength = fixed.ExtraLength;
    SkipCatalogueBytes(static_cast<int64_t>(fixed.NameLength) + fixed.ExtraLength, MultiDisk());
    dataStart = archive_->Position();
    return MultiDisk() || (r.work.CompressedSize >= 0 && r.work.CompressedSize <= archive_->Size() - dataStart);
}

// A folder entry makes its folder (file mode with RecreateDirs) and carries
// no data. It counts as extracted only where it made its folder, or found it
// there: into memory, or with the stored folders flattened, nothing of it is
// written and it is not counted.
void TBatchUnZip::UnZipFolderEntry(int fileIndex, const std::string& destination) {
    TRunState& r = *run_;
    // Data that decodes to nothing is no data: a folder may hold an empty
    // compressed stream (two bytes of Deflate), as some tools write it.
    if (r.work.UncompressedSize != 0 || (r.work.CompressedSize != 0 && r.work.CompressionMethod == kMethodStored)) {
        SkipEntry(srFolderWithData, r.work.FullName(), fileIndex);
        return;
    }
    if (targetStream_ || !RecreateDirs) return;
    if (JudgeRelativePath(EntryRelativeFolder(r.work)) != TNameFault::None) {
        SkipEntry(srUnsafeName, destination, fileIndex);
        return;
    }
    if (!DirectoryExists(destination) && !ForceDirectories(destination)) {
        SkipEntry(srCreateError, destination, fileIndex);
        return;
    }
    ++extractedCount_;
}

// What decoding an entry came to: the CRC-32 it computed, whether that
// matches the catalogue's, and a failure of this entry alone, after which
// the run goes on with the next one.
struct TBatchUnZip::TEntryVerdict {
    uint32_t calculated = 0;
    bool crcMatches = false;
    std::optional<TSkipReason> failure;
};

// One entry, in three steps: the checks that need no output, the target
// prepared and the data decoded into it, then the verdict put in place and
// reported.
void TBatchUnZip::UnZipEntry(int fileIndex) {
    retry_ = false;
    failureCode_ = 0;
    TRunState& r = *run_;
    r.work = *view_->Items(fileIndex);
    r.fileIndex = fileIndex;
    r.compressedLeft = r.work.CompressedSize;
    // Messages are dispatched before each block of data is read, and an
    // entry without data reads none: neither does an empty file whose only
    // data is its encryption header, read with the local header. Such entries
    // dispatch them here, so that a run of thousands of them (folders of
    // empty files) keeps the window answering.
    if (DoProcessMessages && r.work.CompressedSize <= (r.work.Encrypted() ? kEncryptionHeaderSize : 0))
        UI->ProcessMessages();
    const std::string destination = EntryDestDir(r.work);
    if (r.work.IsFolder()) {
        UnZipFolderEntry(fileIndex, destination);
        return;
    }
    int64_t dataStart = 0;
    const bool dataThere = ReadLocalHeader(dataStart);

    std::string fName = targetStream_ ? std::string() : destination + r.work.FileName;
    bool skip = false;
    if (OnStartUnZip) OnStartUnZip(*this, fileIndex, fName, skip);
    if (skip) return;
    const std::string reported = targetStream_ ? r.work.FullName() : fName;
    if (!EntryMayBeDecoded(fileIndex, fName, reported, dataThere, dataStart)) return;

    std::unique_ptr<TPendingFile> pending;
    int32_t targetAttributes = -1;
    if (targetStream_) {
        r.output = targetStream_;
    } else {
        if (OverwriteMode != Always && FileExists(fName) && KeepExistingFile(fName, fileIndex, fName)) {
            SkipEntry(srNoOverwrite, fName, fileIndex);
            return;
        }
        targetAttributes = FileGetAttr(fName);
        const bool folderInTheWay = targetAttributes != -1 && (targetAttributes & faDirectory) != 0;
        const bool readOnly = targetAttributes != -1 && (targetAttributes & faReadOnly) != 0;
        if (folderInTheWay || (readOnly && !ReplaceReadOnly)) {
            SkipEntry(srCreateError, fName, fileIndex);
            return;
        }
        pending = std::make_unique<TPendingFile>(fName);
        if (!pending->Create(FlushFilesOnClose, failureCode_)) {
            SkipEntry(srCreateError, fName, fileIndex);
            return;
        }
        r.output = &pending->Stream();
    }

    TEntryVerdict verdict = DecodeIntoOutput();
    if (pending) {
        std::optional<uint32_t> stamp;
        const bool good = verdict.crcMatches && !verdict.failure;
        // A day its month lacks names no moment: the file keeps the time it was written.
        if (good && TimeStampHasValidDay(r.work.TimeStamp)) stamp = r.work.TimeStamp;
        if (!pending->Finish(stamp, failureCode_) && !verdict.failure) verdict.failure = srWriteError;
        if (verdict.crcMatches && !verdict.failure) {
            const bool readOnly = targetAttributes != -1 && (targetAttributes & faReadOnly) != 0;
            if (readOnly) FileSetAttr(fName, static_cast<uint32_t>(targetAttributes) & ~faReadOnly);
            if (!pending->PutInPlace(failureCode_)) {
                if (readOnly) FileSetAttr(fName, static_cast<uint32_t>(targetAttributes));
                SkipEntry(srCreateError, fName, fileIndex);
                return;
            }
            if (RetainAttributes) FileSetAttr(fName, r.work.ExternalAttributes);
        }
        pending.reset();
    }
    ReportVerdict(fileIndex, fName, reported, verdict);
}

// Every check that needs no output, before anything is created: a safe name,
// data where the local header says, a decoder for the method, the password.
// The target's folders are made here. False when the entry was skipped.
bool TBatchUnZip::EntryMayBeDecoded(int fileIndex, const std::string& fName, const std::string& reported,
                                    bool dataThere, int64_t dataStart) {
    const TZipHeaderInfo& work = run_->work;
    if (!targetStream_ && JudgeRelativePath(EntryRelativeFolder(work) + work.FileName) != TNameFault::None) {
        SkipEntry(srUnsafeName, fName, fileIndex);
        return false;
    }
    if (work.SizeUnknown) {
        SkipEntry(srSizeUnknown, reported, fileIndex);
        return false;
    }
    if (!dataThere) {
        SkipEntry(srDataMissing, reported, fileIndex);
        return false;
    }
    if (!HasDecoder(work.CompressionMethod)) {
        SkipEntry(srUnknownMethod, reported, fileIndex);
        return false;
    }
    // No password opens it: it is not a wrong one.
    if (work.Encrypted() && (work.Flags & kFlagStrongEncryption) != 0) {
        SkipEntry(srStrongEncryption, reported, fileIndex);
        return false;
    }
    if (!targetStream_) {
        const std::string folder = FolderOf(fName);
        if (!folder.empty() && !DirectoryExists(folder)) ForceDirectories(folder);
    }
    return !work.Encrypted() || PasswordFits(fileIndex, dataStart);
}

// Decodes the entry into the run's output and judges it by its CRC-32 and
// its size.
TBatchUnZip::TEntryVerdict TBatchUnZip::DecodeIntoOutput() {
    TRunState& r = *run_;
    r.crc = kCrc32Start;
    r.written = 0;
    TEntryVerdict verdict;
    bool endedNormally = true;
    try {
        DecodeEntry();
    } catch (const EBiggerThanUncompressed&) {
        endedNormally = false;
    } catch (const EFatalUnzipError&) {
        verdict.failure = srDataMissing;
    } catch (const ECantWriteUCF&) {
        verdict.failure = srWriteError;
    }
    verdict.calculated = ~r.crc;
    verdict.crcMatches = verdict.calculated == r.work.Crc32;
    // A matching CRC-32 proves nothing about bytes cut off or never there.
    if (!verdict.failure && verdict.crcMatches && (!endedNormally || r.written != r.work.UncompressedSize))
        verdict.failure = srWrongSize;
    return verdict;
}

// Tells the caller how the entry ended. A CRC-32 that does not match an
// encrypted entry means a wrong password, which the caller may mend for
// another try.
void TBatchUnZip::ReportVerdict(int fileIndex, const std::string& fName, const std::string& reported,
                                const TEntryVerdict& verdict) {
    const TZipHeaderInfo& work = run_->work;
    if (verdict.failure) {
        SkipEntry(*verdict.failure, reported, fileIndex);
    } else if (verdict.crcMatches) {
        if (OnEndUnZip) OnEndUnZip(*this, fileIndex, fName);
        ++extractedCount_;
    } else if (work.Encrypted()) {
        std::string newPassword = ZipPassword;
        if (OnBadPassword) {
            OnBadPassword(*this, fileIndex, newPassword);
            if (newPassword != ZipPassword) {
                ZipPassword = newPassword;
                retry_ = true;
            }
        }
        if (!retry_ && OnSkippingFile) {
            bool retry = false;
            OnSkippingFile(*this, srBadPassword, work.FullName(), fileIndex, retry);
            retry_ = retry;
        }
    } else if (OnBadCRC) {
        OnBadCRC(*this, static_cast<int32_t>(verdict.calculated), static_cast<int32_t>(work.Crc32), fileIndex);
    }
}

int32_t TBatchUnZip::FillInput(uint8_t* block) {
    TRunState& r = *run_;
    if (r.compressedLeft <= 0) return 0;
    if (DoProcessMessages) UI->ProcessMessages();
    const auto n = static_cast<int32_t>(std::min<int64_t>(kInputBlockSize, r.compressedLeft));
    r.compressedLeft -= n;
    ReadArchiveData(block, n);
    if (r.decrypting) {
        if (r.handlerDecrypts && OnDecrypt) OnDecrypt(*this, block, n, ZipPassword);
        else r.decryption.Decode(block, n);
    }
    return n;
}

void TBatchUnZip::FlushOutput(const uint8_t* window, int32_t count) {
    if (count <= 0) return;
    TRunState& r = *run_;
    if (r.written + count > r.work.UncompressedSize) throw EBiggerThanUncompressed();
    if (r.output->Write(window, count) != count) {
        failureCode_ = GetLastOSError();
        throw ECantWriteUCF();
    }
    r.crc = Crc32Update(r.crc, window, static_cast<size_t>(count));
    r.written += count;
    if (OnFilePercentDone) OnFilePercentDone(*this, RoundedPercent(r.written, r.work.UncompressedSize));
    if (OnTotalPercentDone) {
        bytesDone_ += count;
        OnTotalPercentDone(*this, RoundedPercent(bytesDone_, totalBytes_));
    }
}
