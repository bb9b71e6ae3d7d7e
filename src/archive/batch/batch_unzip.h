// TBatchUnZip, the batch extractor: reads a ZIP archive's catalogue (with its
// recoveries for archives behind an executable, damaged central directories,
// a separate ".zfc" catalogue and multi-disk sets), selects entries by name
// patterns and extracts them below a folder or into a stream, reporting
// through events. Catalogue and selection live in batch_catalogue.cpp, the
// extraction run in batch_extract.cpp, the decoder hand-offs in
// batch_decode.cpp. It reaches the user only through a TBatchUI.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/batch/batch_records.h"
#include "platform/buffered_file_stream.h"
#include "archive/batch/sorted_zip.h"
#include "platform/batch_ui.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

enum TUZOverwriteMode : int { Prompt = 0, Always = 1, Never = 2, ifNewer = 3, ifOlder = 4 };
enum TIncompleteZipMode : int { izAssumeMulti = 0, izAssumeBad = 1, izAssumeNotAZip = 2 };

// Why an entry was skipped or failed. Ordinal 2 is never produced. Every
// reason but srNoOverwrite means the entry did not come out; nothing of it is
// left at its destination.
enum TSkipReason : int {
    srBadPassword = 0,     // password rejected, or an encrypted entry failed its CRC-32
    srNoOverwrite = 1,     // an existing file was kept
    srCreateError = 3,     // the output file (or a folder entry's folder) cannot be created
    srUnsafeName = 4,      // the stored path climbs out, or names a device or a stream
    srUnknownMethod = 5,   // no decoder for the compression method
    srWrongSize = 6,       // the data decodes to another size than the header declares
    srDataMissing = 7,     // no local header where the catalogue points, or data past the end of the archive
    srWriteError = 8,      // the output could not take all the bytes (a full disk)
    srFolderWithData = 9,  // a folder entry that carries data
    srSizeUnknown = 10,    // found by the local-header scan, and where its data ends is not known
    srStrongEncryption = 11,  // encrypted with PKWARE's strong encryption, which is not supported
};

#define STUB_BATCH_ERROR(Name, Text)                 \
    class Name : public Exception {                  \
    public:                                          \
        Name() : Exception(Text) {}                  \
    };

STUB_BATCH_ERROR(EIncompleteZip, "Incomplete Zip File")
STUB_BATCH_ERROR(ENotAZipFile, "Not a valid zip file!")
STUB_BATCH_ERROR(EBadZipFile, "Not a valid zip file!")
STUB_BATCH_ERROR(EFatalUnzipError, "Premature end of file reached")
STUB_BATCH_ERROR(EBiggerThanUncompressed, "File is larger than uncompressed size!")
STUB_BATCH_ERROR(ECantWriteUCF, "Cant write uncompressed file")
STUB_BATCH_ERROR(EEmptyCatalogue, "The archive promises entries but none can be read")

#undef STUB_BATCH_ERROR

// Two entries whose data share bytes: an archive built to expand the same
// data many times over. The text names both entries.
class EOverlappedEntries : public Exception {
public:
    using Exception::Exception;
};

// A dialog or disk request that the user cancelled; the text says which.
class EUserCanceled : public Exception {
public:
    using Exception::Exception;
};

class TEntryInput;
class TEntryOutput;

class TBatchUnZip {
public:
    TBatchUnZip();
    ~TBatchUnZip();
    TBatchUnZip(const TBatchUnZip&) = delete;
    TBatchUnZip& operator=(const TBatchUnZip&) = delete;

    // ---- Stored properties -------------------------------------------------
    const std::string& ZipName() const { return zipName_; }
    // Same name (any letter case): nothing happens. A name ending in "?" asks
    // for the file first. A new name discards the catalogue.
    void SetZipName(const std::string& value);
    const std::string& DestDir() const { return destDir_; }
    // "?" asks for the folder; one trailing backslash is dropped.
    void SetDestDir(const std::string& value);
    const std::string& RootDir() const { return rootDir_; }
    // Not empty: ends with a backslash.
    void SetRootDir(const std::string& value);

    TZipSortMode SortMode = ByNone;  // takes effect at the next catalogue reading
    bool RecreateDirs = false;
    TUZOverwriteMode OverwriteMode = Prompt;
    std::vector<std::string> FilesList;  // emptied at the end of every run
    bool DoAll = false;
    TIncompleteZipMode IncompleteZipMode = izAssumeMulti;
    bool KeepZipOpen = false;
    bool DoProcessMessages = true;
    bool RetainAttributes = true;
    bool ReplaceReadOnly = false;
    bool FlushFilesOnClose = false;
    bool OEMConvert = true;

    // ---- Events ------------------------------------------------------------
    std::function<void(TBatchUnZip& Sender, TIncompleteZipMode& IncompleteMode)> OnInCompleteZip;
    std::function<void(TBatchUnZip& Sender, int NextDisk, std::string& FName)> OnGetNextDisk;
    std::function<void(TBatchUnZip& Sender, int NumFiles, int64_t TotalBytes, bool& StopNow)> OnStartUnZipInfo;
    std::function<void(TBatchUnZip& Sender, int Percent)> OnFilePercentDone;
    std::function<void(TBatchUnZip& Sender, int Percent)> OnTotalPercentDone;
    std::function<void(TBatchUnZip& Sender, int FileIndex, std::string& FName, bool& Skip)> OnStartUnZip;
    std::function<void(TBatchUnZip& Sender, int FileIndex, const std::string& FName)> OnEndUnZip;
    std::function<void(TBatchUnZip& Sender, bool& OverWriteIt, int FileIndex, std::string& FName)>
        OnPromptForOverwrite;
    std::function<void(TBatchUnZip& Sender, TSkipReason Reason, const std::string& FName, int FileIndex, bool& Retry)>
        OnSkippingFile;
    std::function<void(TBatchUnZip& Sender, int FileIndex, std::string& NewPassword)> OnBadPassword;
    std::function<void(TBatchUnZip& Sender, int32_t CalcCRC, int32_t StoredCRC, int FileIndex)> OnBadCRC;
    std::function<void(TBatchUnZip& Sender, int FileCount)> OnUnZipComplete;
    std::function<void(TBatchUnZip& Sender, uint8_t* Buffer, int Length, const std::string& Password)> OnDecrypt;
    // The catalogue was not read as the archive declares it: the entries were
    // taken from the local headers, or the entry count differs from the
    // directory's. The catalogue is usable; Text says what happened.
    std::function<void(TBatchUnZip& Sender, const std::string& Text)> OnCatalogueWarning;

    // The handler installed at creation: asks for a removable disk, or names
    // the split file (set.zip's disk 2 is set.002).
    static void DefaultGetNextDisk(TBatchUnZip& sender, int nextDisk, std::string& fName);

    // ---- Not stored --------------------------------------------------------
    std::string ZipPassword;
    // Where message boxes, dialogs, the cursor and message dispatch go.
    TBatchUI* UI = &DefaultBatchUI();

    void ReadCatalogue();
    int EntryCount() const;
    // Name part of the entry at view position index.
    std::string EntryName(int index) const;
    std::string EntryComment(int index);
    std::string ArchiveComment();
    // The catalogue record at view position index.
    const TZipHeaderInfo& Entry(int index) const;

    int UnZipFiles();
    // In a handler of OnSkippingFile or OnBadCRC: the system's code for the
    // failure reported (a file not created, not written or not put in place),
    // 0 when the system gave none.
    int FailureCode() const { return failureCode_; }
    // In a handler of OnBadCRC: process the entry once more, as a Retry set
    // in OnSkippingFile does.
    void RetryEntry() { retry_ = true; }
    // Extract the entries Name selects into Stream, from its position on.
    int UnZipToMemory(TStream* Stream, const std::string& Name);

    // Internal steps, also usable on their own.
    void OpenArchive();
    void CloseArchive();
    void ClearCatalogue();
    void OpenDisk(int diskNumber);

private:
    friend class TEntryInput;
    friend class TEntryOutput;
    enum class TDiskKind { Single = 0, Removable = 1, SplitFiles = 2 };

    // Catalogue (batch_catalogue.cpp).
    struct TDirectoryWalk;
    void ReadDirectory();
    TDirectoryWalk LocateDirectory();
    void WalkDirectory(TDirectoryWalk& walk);
    TZipHeaderInfo* KeepCentralRecord(std::unique_ptr<TZipHeaderInfo>& record, bool scanMode);
    void CheckWalkedDirectory(const TDirectoryWalk& walk);
    void ReadSpannedArchiveComment(bool separate);
    bool ScanLocalHeaders();
    void ScanLocalHeadersOrFail();
    void CheckOverlaps();
    void Warn(const std::string& text);
    bool ReadCentralRecord(TZipHeaderInfo& record, bool acrossDisks);
    bool ReadLocalRecord(TZipHeaderInfo& record);
    void ReadEntryCommentNow(TZipHeaderInfo& record);
    void ReadCommentHere(TZipHeaderInfo& record, bool acrossDisks);
    void SkipCatalogueBytes(int64_t count, bool acrossDisks);
    int32_t ReadCatalogueBytes(void* buffer, int32_t count, bool acrossDisks);
    TStream& CatalogueStream();
    void BuildView();
    void DiscardLists();
    void CheckIndex(int index) const;
    void Select();
    bool MultiDisk() const { return diskKind_ != TDiskKind::Single; }

    // Extraction (batch_extract.cpp).
    struct TEntryVerdict;
    int Run();
    void UnZipEntry(int fileIndex);
    bool EntryMayBeDecoded(int fileIndex, const std::string& fName, const std::string& reported, bool dataThere,
                           int64_t dataStart);
    TEntryVerdict DecodeIntoOutput();
    void ReportVerdict(int fileIndex, const std::string& fName, const std::string& reported,
                       const TEntryVerdict& verdict);
    std::string EntryRelativeFolder(const TZipHeaderInfo& record) const;
    std::string EntryDestDir(const TZipHeaderInfo& record) const;
    bool ReadLocalHeader(int64_t& dataStart);
    void UnZipFolderEntry(int fileIndex, const std::string& destination);
    void SkipEntry(TSkipReason reason, const std::string& fName, int fileIndex);
    bool PasswordFits(int fileIndex, int64_t dataStart);
    bool KeepExistingFile(const std::string& fName, int fileIndex, std::string& promptName);
    void ReadArchiveData(void* buffer, int32_t count);
    int32_t FillInput(uint8_t* block);
    void FlushOutput(const uint8_t* window, int32_t count);

    // Decoding (batch_decode.cpp).
    void DecodeEntry();

    std::string zipName_;
    std::string destDir_;
    std::string rootDir_;

    std::unique_ptr<TLongNameFileStream> archive_;
    std::unique_ptr<TLongNameFileStream> catalogueFile_;  // the ".zfc" file while it is read
    std::unique_ptr<TSortedZip> master_;
    std::unique_ptr<TSortedZip> sortedView_;
    TSortedZip* view_ = nullptr;
    TEndCentral end_;
    int32_t catalogueDate_ = 0;
    int currentDisk_ = 0;
    int diskCount_ = 1;
    TDiskKind diskKind_ = TDiskKind::Single;
    bool scanning_ = false;
    // Added to the recorded offsets of an archive whose offsets do not count
    // the program in front of it (see PlaceDirectory).
    int64_t offsetShift_ = 0;

    // Run state.
    struct TRunState;
    std::unique_ptr<TRunState> run_;
    int fileCount_ = 0;
    int64_t totalBytes_ = 0;
    int64_t bytesDone_ = 0;
    int extractedCount_ = 0;
    bool retry_ = false;
    int failureCode_ = 0;
    TStream* targetStream_ = nullptr;  // set in stream mode
};
