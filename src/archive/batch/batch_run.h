// Inside an extraction run of TBatchUnZip: the run state, and the two stream
// adapters through which the shared decoders meet the run. TEntryInput hands
// out the entry's compressed bytes block by block (FillInput: reading across
// disks, decrypting); TEntryOutput collects decoded bytes in the output
// window and passes each full window to FlushOutput (CRC-32, size check,
// writing, percentages). Private to the batch extractor's sources.
#pragma once

#include <exception>
#include <vector>

#include "archive/batch/batch_unzip.h"
#include "archive/decrypt/decrypt.h"

inline constexpr int32_t kInputBlockSize = 32768;
inline constexpr int32_t kOutputWindowSize = 32768;
// The reduced methods hand on their output in half windows.
inline constexpr int32_t kReducedWindowSize = 16384;

struct TBatchUnZip::TRunState {
    std::vector<uint8_t> input = std::vector<uint8_t>(kInputBlockSize);
    std::vector<uint8_t> window = std::vector<uint8_t>(kOutputWindowSize);
    TZipHeaderInfo work;         // a copy of the entry's record
    int fileIndex = 0;
    int64_t compressedLeft = 0;  // the working compressed size, counting down
    uint32_t crc = 0;            // running register
    int64_t written = 0;
    TStream* output = nullptr;
    TZipKeys keys;
    bool decryptInput = false;   // encrypted and compressed: FillInput decrypts
    bool decryptOutput = false;  // encrypted and stored: FlushOutput decrypts
};

// A read-only stream over the current entry's compressed data. Errors of the
// run (premature end, cancelled disk) are kept so that the run can raise them
// again whatever a decoder makes of them.
class TEntryInput : public TStream {
public:
    explicit TEntryInput(TBatchUnZip& owner);
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // Moves freely; bytes outside the current block are not read again.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return size_; }
    std::exception_ptr Fault() const { return fault_; }

private:
    TBatchUnZip& owner_;
    int64_t size_;
    int64_t blockStart_ = 0;  // stream position of the block's first byte
    int32_t blockLength_ = 0;
    int32_t cursor_ = 0;      // may pass blockLength_ after a seek
    std::exception_ptr fault_;
};

// A write-at-the-end stream into the output window.
class TEntryOutput : public TStream {
public:
    TEntryOutput(TBatchUnZip& owner, int32_t windowSize);
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // Only to the current end: decoders ask where they stand.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return handedOn_ + held_; }
    // Hand on what the window holds.
    void Flush();
    std::exception_ptr Fault() const { return fault_; }

private:
    TBatchUnZip& owner_;
    int32_t windowSize_;
    int32_t held_ = 0;
    int64_t handedOn_ = 0;
    std::exception_ptr fault_;
};
