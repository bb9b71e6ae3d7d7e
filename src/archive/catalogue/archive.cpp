// Loading, lookup and extraction to a stream, shared by every archive kind.
#include "archive/catalogue/archive.h"

#include "archive/format/archive_errors.h"
#include "platform/files.h"
#include "platform/with_cleanup.h"

namespace {

// Brackets the work of the derived archive kinds with the lock, the status and the events.
// LoadCatalogue runs ReadCatalogue, and ExtractMemberToStream finds an item by name and runs
// ExtractItemToStream; both go through Acquire and Release, which also move the status. An abort
// while the catalogue is read leaves the status Invalid, and extraction is then refused. Failures
// of a member are sorted into a class and a code for the ItemFailed event.
struct TItemFailure {
    uint8_t errorClass;
    int errorCode;
};

// Sorts an exception in flight into its error class and code.
TItemFailure ClassifyCurrentException() {
    // Rethrowing needs an exception in flight, so this may be called only from within a catch
    // block; elsewhere the program would terminate. The first matching handler wins, which is why
    // the catch-all stands last.
    try {
        throw;
    } catch (const EArchiveException& e) {
        return {ecArchive, e.ErrorCode};
    } catch (const EInOutError& e) {
        return {ecInOut, e.ErrorCode};
    } catch (const EFCreateError&) {
        return {ecFileCreate, 0};
    } catch (const EFOpenError&) {
        return {ecFileOpen, 0};
    } catch (const EStreamError&) {
        return {ecStream, 0};
    } catch (...) {
        return {ecOther, 0};
    }
}

}  // namespace

TArchive::TArchive(const std::string& fileName, uint16_t openMode) : fileName_(fileName) {
    if (fileName.find(':') == std::string::npos && fileName.find('\\') == std::string::npos)
        throw EArchiveException("Full Path Required");
    stream_ = std::make_unique<TArchiveFileStream>(fileName, openMode);
    baseDirectory_ = FolderOf(ExecutableFileName());
    if (!DirectoryExists(baseDirectory_)) throw ENoSuchDirectory();
    // Assigning another handler to OnProgress cuts off OnItemProgress, which is called only from
    // here.
    OnProgress = [this](uint8_t percent, bool& abort) {
        if (OnItemProgress) OnItemProgress(*this, currentItem_, percent, abort);
    };
}

// Items go last to first.
TArchive::~TArchive() {
    // The list holds plain pointers into ownedItems_, so it is emptied before the items are
    // destroyed.
    items_.Clear();
    while (!ownedItems_.empty()) ownedItems_.pop_back();
}

void TArchive::Acquire() {
    lock_.Acquire();
    status_ = TArchiveStatus::Busy;
}

void TArchive::Release() {
    // Only Busy falls back to Idle; an Invalid set during the work must outlast the release.
    if (status_ == TArchiveStatus::Busy) status_ = TArchiveStatus::Idle;
    lock_.Release();
}

void TArchive::LoadCatalogue() {
    Acquire();
    WithCleanup(
        [&] {
            ReadCatalogue();
            // Set before the cleanup runs, so that after a successful load OnLoadFinished already
            // sees Idle, though the lock is still held.
            status_ = TArchiveStatus::Idle;
        },
        [&] {
            // The inner cleanup gives the lock back even when the event handler throws.
            WithCleanup([&] { if (OnLoadFinished) OnLoadFinished(*this); }, [&] { Release(); });
        });
}

void TArchive::ReportCatalogueProgress(uint8_t percent) {
    bool abort = false;
    if (OnCatalogueProgress) OnCatalogueProgress(*this, percent, abort);
    if (abort) {
        status_ = TArchiveStatus::Invalid;
        throw EUserAbort();
    }
}

void TArchive::CheckProgress(uint8_t percent) {
    bool abort = false;
    if (OnProgress) OnProgress(percent, abort);
    if (abort) throw EAbortProgress();
}

void TArchive::AddItem(std::unique_ptr<TArchiveItem> item) {
    items_.Add(item.get());
    ownedItems_.push_back(std::move(item));
}

void TArchive::ExtractMemberToStream(const std::string& name, TStream* target) {
    if (status_ == TArchiveStatus::Invalid) throw ENoArchive();
    const int index = IndexOfName(name);
    // An unknown name ends quietly, without any event.
    if (index < 0) return;
    TArchiveItem& item = *items_[static_cast<size_t>(index)];
    Acquire();
    WithCleanup(
        [&] {
            bool confirm = true;
            if (OnConfirmItem) OnConfirmItem(*this, item, kProcessExtract, confirm);
            // Leaves only the lambda; the cleanup still releases the lock.
            if (!confirm) return;
            // Set before decoding starts, because the preset OnProgress passes this item on.
            currentItem_ = &item;
            try {
                ExtractItemToStream(item, target);
            } catch (...) {
                const TItemFailure failure = ClassifyCurrentException();
                if (ItemFailed) ItemFailed(*this, item, kProcessExtract, failure.errorClass, failure.errorCode);
            }
        },
        [&] { Release(); });
}
