// Reading an archive back: the catalogue face compares every central-
// directory header with what was written and extracts the members start-up
// takes; the batch face decodes every entry into a discarding stream.
#include "read_back.h"

#include <memory>

#include "archive/format/archive_errors.h"
#include "archive/batch/batch_unzip.h"
#include "archive/catalogue/decode_member.h"
#include "pack_error.h"
#include "platform/batch_ui.h"
#include "platform/files.h"
#include "platform/stream.h"

namespace {

// The path as the archive code takes it: full, in Windows form.
std::string ArchivePath(const std::string& hostPath) {
    std::string path = FromHostPath(hostPath);
    // A colon (a drive) or a leading backslash marks a full path. Otherwise the current folder
    // goes in front: out\setup.exe in C:\work becomes C:\work\out\setup.exe.
    const bool full = path.find(':') != std::string::npos || (!path.empty() && path[0] == '\\');
    if (!full) path = GetCurrentDir() + "\\" + path;
    return path;
}

void Fail(const TReadBackTarget& target, const std::string& what) {
    throw EPackError("reading " + target.HostPath + " back failed: " + what);
}

void CheckCatalogue(const TReadBackTarget& target, const std::string& password) {
    TZipArchive archive(ArchivePath(target.HostPath), kArchiveOpenMode);
    archive.LoadCatalogue();
    if (archive.Count() != target.Members.size())
        Fail(target, std::to_string(archive.Count()) + " members instead of " +
                         std::to_string(target.Members.size()));
    // Members are compared by position, so target.Members must keep the order in which they were
    // written. The equal counts checked above keep the index inside both lists.
    for (size_t i = 0; i < archive.Count(); ++i) {
        const TZipItem& item = archive.ZipItem(i);
        const TWrittenMember& m = target.Members[i];
        if (item.Name() != m.Name || item.Crc32() != m.Crc32 || item.UncompressedSize() != m.Size ||
            item.CompressedSize() != m.CompressedSize || item.Method() != m.Method || item.Time() != m.Time ||
            item.Date() != m.Date || item.ExternalAttributes() != m.Attributes)
            Fail(target, m.Name + ": its central-directory header differs from what was written");
    }
    // The control members through member extraction, as start-up takes
    // them; a CRC mismatch or a refused password lands here. The batch
    // face decodes every member below.
    archive.Password = password;
    archive.StreamExtractHook = UnzipHelper;
    std::string failed;
    // The hook only records, and the loop below turns the record into an EPackError. The first
    // failure is kept, so a later one cannot hide the cause.
    archive.ItemFailed = [&](TArchive&, TArchiveItem& item, uint8_t, uint8_t errorClass, int code) {
        if (!failed.empty()) return;
        failed = item.Name() + ": " +
                 (errorClass == ecArchive ? ArchiveErrorMessage(code)
                                          : "failed (class " + std::to_string(errorClass) + ", code " +
                                                std::to_string(code) + ")");
    };
    for (const std::string& name : target.ControlMembers) {
        TDiscardStream sink;
        archive.ExtractMemberToStream(name, &sink);
        if (!failed.empty()) Fail(target, failed);
    }
}

void CheckBatch(const TReadBackTarget& target, const std::string& password) {
    TBatchUnZip zip;
    TWindowlessUI ui;
    std::string failed;
    // Nobody is there to answer, so a yes/no question gets No and any other message OK. The first
    // text is kept as the failure, which means that any message at all fails the check.
    ui.MessageRule = [&](const std::string& text, const std::string&, TMsgButtons buttons) {
        if (failed.empty()) failed = text;
        return buttons == TMsgButtons::YesNo ? TMsgResult::No : TMsgResult::OK;
    };
    zip.UI = &ui;
    zip.DoProcessMessages = false;
    zip.SetZipName(ArchivePath(target.HostPath));
    zip.ZipPassword = password;
    zip.OnBadCRC = [&](TBatchUnZip& z, int32_t, int32_t, int index) {
        if (failed.empty()) failed = z.Entry(index).FullName() + ": CRC-32 mismatch";
    };
    // A skipped entry would leave its data unverified, so skipping counts as a failure like a bad
    // CRC.
    zip.OnSkippingFile = [&](TBatchUnZip& z, TSkipReason, const std::string&, int index, bool&) {
        if (failed.empty()) failed = z.Entry(index).FullName() + ": the password does not open it";
    };
    TDiscardStream sink;
    try {
        zip.ReadCatalogue();
        // A thrown Fail passes through the first handler below unchanged.
        if (zip.EntryCount() != static_cast<int>(target.Members.size()))
            Fail(target, "the extractor sees " + std::to_string(zip.EntryCount()) + " entries instead of " +
                             std::to_string(target.Members.size()));
        zip.UnZipToMemory(&sink, "*");
    } catch (const EPackError&) {
        // EPackError is itself a std::exception. Without this handler the next one would catch it
        // and put the "reading ... back failed" prefix in front a second time.
        throw;
    } catch (const std::exception& e) {
        Fail(target, e.what());
    }
    // The callbacks above do not throw, so what they recorded must be looked at once the run is
    // over.
    if (!failed.empty()) Fail(target, failed);
}

}  // namespace

// Both checks must pass, the catalogue first. Standard exceptions from the archive code become
// EPackError here, while CheckBatch converts its own.
void ReadBack(const TReadBackTarget& target, const std::string& password) {
    try {
        CheckCatalogue(target, password);
    } catch (const EPackError&) {
        throw;
    } catch (const std::exception& e) {
        Fail(target, e.what());
    }
    CheckBatch(target, password);
}
