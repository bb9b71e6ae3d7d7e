// The batch extractor on arbitrary bytes: the catalogue is read (with the
// local-header scan as the fallback), every comment is read, every stored
// name is judged as a path, and every entry (folder entries too) is decoded
// into a stream that discards what it gets. The extractor opens
// archives by name, so each input goes to a file of this process first.
#include <cstdint>
#include <string>

#include "archive/batch/batch_unzip.h"
#include "archive/format/entry_names.h"
#include "platform/file_stream.h"
#include "platform/stream.h"
#include "scratch_file.h"

namespace {

// Inputs of odd length go to a ".exe" name, whose local-header scan starts
// behind the program part.
const std::string& InputPath(size_t size) {
    static const std::string zip = ScratchFile("batch_fuzz.zip"), exe = ScratchFile("batch_fuzz.exe");
    return size % 2 ? exe : zip;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        TFileStream file(InputPath(size), fmCreate);
        file.WriteBuffer(data, static_cast<int32_t>(size));
    }
    TBatchUnZip zip;
    zip.IncompleteZipMode = izAssumeBad;
    zip.DoProcessMessages = false;
    // Never wait for another disk: a request ends as cancelled.
    zip.OnGetNextDisk = [](TBatchUnZip&, int, std::string& name) { name.clear(); };
    zip.SetZipName(InputPath(size));
    try {
        zip.ReadCatalogue();
        zip.ArchiveComment();
        for (int i = 0; i < zip.EntryCount(); ++i) {
            zip.EntryComment(i);
            JudgeRelativePath(StripDrivesAndRoots(zip.Entry(i).FullName()));
        }
        TDiscardStream sink;
        zip.DoAll = true;
        zip.RecreateDirs = true;
        zip.UnZipToMemory(&sink, "*");
    } catch (const Exception&) {
        // Rejecting bad input with the design's own errors is the expected outcome.
    }
    return 0;
}
