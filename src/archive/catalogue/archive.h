// TArchive: what every archive kind shares. It owns the reading stream and
// the items, holds the lock, the status and the events, and runs the two
// operations the installer uses: loading the catalogue and extracting one
// member into a stream. Writing archives is not part of this reader.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/catalogue/archive_file_stream.h"
#include "archive/catalogue/archive_items.h"
#include "platform/lock.h"

class TArchive;

enum class TArchiveStatus : uint8_t { Invalid = 0, Idle = 1, Busy = 2 };

// The process kind handed to the events; extraction is the only one here.
inline constexpr uint8_t kProcessExtract = 2;

// Error classes reported through ItemFailed.
enum TItemErrorClass : uint8_t {
    ecArchive = 0,    // an archive-reading exception; the code is its error code
    ecInOut = 1,      // an input/output error; the code is the system's
    ecStream = 2,     // reading or writing a stream
    ecFileCreate = 3,
    ecFileOpen = 4,
    ecOther = 6,      // anything else (inflate errors, aborts, assertions)
};

using TItemFailedEvent = std::function<void(TArchive& sender, TArchiveItem& item, uint8_t processKind,
                                            uint8_t errorClass, int errorCode)>;
using TCatalogueProgressEvent = std::function<void(TArchive& sender, uint8_t percent, bool& abort)>;
using TItemProgressEvent = std::function<void(TArchive& sender, TArchiveItem* item, uint8_t percent, bool& abort)>;
using TConfirmItemEvent = std::function<void(TArchive& sender, TArchiveItem& item, uint8_t processKind, bool& confirm)>;
using TLoadFinishedEvent = std::function<void(TArchive& sender)>;
using TProgressEvent = std::function<void(uint8_t percent, bool& abort)>;

// A recursive lock held by loading and by each member operation.
using TArchiveLock = TRecursiveLock;

class TArchive {
public:
    virtual ~TArchive();
    TArchive(const TArchive&) = delete;
    TArchive& operator=(const TArchive&) = delete;

    // Reads the catalogue into the item list. The load-finished event fires
    // on every path; errors continue to the caller.
    void LoadCatalogue();
    // The index of the member with that name, or -1. Works in any status.
    int IndexOfName(const std::string& name) const { return items_.IndexOf(name); }
    // Writes the member's bytes into target. Raises only ENoArchive; every
    // failure of the member is reported through ItemFailed and swallowed.
    void ExtractMemberToStream(const std::string& name, TStream* target);

    size_t Count() const { return items_.Count(); }
    TArchiveItem* Item(size_t index) const { return items_[index]; }
    TArchiveStatus Status() const { return status_; }
    const std::string& FileName() const { return fileName_; }
    const std::string& BaseDirectory() const { return baseDirectory_; }
    TArchiveFileStream& Stream() { return *stream_; }
    TArchiveItem* CurrentItem() const { return currentItem_; }

    // Passes the percentage through OnProgress; raises EAbortProgress when
    // the answer is to abort.
    void CheckProgress(uint8_t percent);

    TItemFailedEvent ItemFailed;
    TCatalogueProgressEvent OnCatalogueProgress;
    TItemProgressEvent OnItemProgress;
    TConfirmItemEvent OnConfirmItem;
    TLoadFinishedEvent OnLoadFinished;
    // Preset to forward to OnItemProgress with the current item.
    TProgressEvent OnProgress;

protected:
    // Opens the file; fileName must be a full path.
    TArchive(const std::string& fileName, uint16_t openMode);

    virtual void ReadCatalogue() = 0;
    virtual void ExtractItemToStream(TArchiveItem& item, TStream* target) = 0;

    // Reports catalogue progress; aborting makes the archive invalid.
    void ReportCatalogueProgress(uint8_t percent);
    // Takes ownership of a new item and adds it to the list.
    void AddItem(std::unique_ptr<TArchiveItem> item);

    std::unique_ptr<TArchiveFileStream> stream_;
    TArchiveStatus status_ = TArchiveStatus::Idle;

private:
    void Acquire();
    void Release();

    std::string fileName_;
    std::string baseDirectory_;
    TArchiveItem* currentItem_ = nullptr;
    TArchiveItemList items_;
    std::vector<std::unique_ptr<TArchiveItem>> ownedItems_;
    TArchiveLock lock_;
};
