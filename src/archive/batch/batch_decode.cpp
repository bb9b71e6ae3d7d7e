// How the batch extractor hands an entry to the shared decoders: stored data
// is copied block by block; every other method goes through the method table
// both faces share, reading through TEntryInput and writing through
// TEntryOutput. Decryption happens in FillInput, so the decoders see plain
// data.
#include <algorithm>
#include <cstring>
#include <new>

#include "archive/format/archive_errors.h"
#include "archive/batch/batch_run.h"
#include "archive/inflate/inflate.h"
#include "archive/lzma/lzma.h"
#include "archive/methods/method_table.h"

// ---- TEntryInput -------------------------------------------------------------

TEntryInput::TEntryInput(TBatchUnZip& owner) : owner_(owner), size_(std::max<int64_t>(owner.run_->compressedLeft, 0)) {}

int32_t TEntryInput::Read(void* buffer, int32_t count) {
    if (fault_) std::rethrow_exception(fault_);
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        if (cursor_ >= blockLength_) {
            // A seek beyond the block left bytes behind that no longer exist.
            if (cursor_ > blockLength_) break;
            int32_t n = 0;
            try {
                n = owner_.FillInput(owner_.run_->input.data());
            } catch (...) {
                fault_ = std::current_exception();
                throw;
            }
            if (n <= 0) break;
            blockStart_ += blockLength_;
            blockLength_ = n;
            cursor_ = 0;
        }
        const int32_t n = std::min(count - done, blockLength_ - cursor_);
        std::memcpy(out + done, owner_.run_->input.data() + cursor_, static_cast<size_t>(n));
        cursor_ += n;
        done += n;
    }
    return done;
}

int32_t TEntryInput::Write(const void*, int32_t) { throw EAssertionFailed("TEntryInput.Write: the stream is read-only"); }

int64_t TEntryInput::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t here = blockStart_ + cursor_;
    int64_t target = offset;
    if (origin == TSeekOrigin::Current) target = here + offset;
    if (origin == TSeekOrigin::End) target = size_ + offset;
    if (target == here) return here;
    if (target >= blockStart_ && target <= blockStart_ + blockLength_) {
        cursor_ = static_cast<int32_t>(target - blockStart_);
    } else {
        // Outside the block: the position moves, the bytes are gone.
        blockStart_ = target;
        blockLength_ = 0;
        cursor_ = 1;
        return target;
    }
    return target;
}

// ---- TEntryOutput ------------------------------------------------------------

TEntryOutput::TEntryOutput(TBatchUnZip& owner, int32_t windowSize) : owner_(owner), windowSize_(windowSize) {}

int32_t TEntryOutput::Read(void*, int32_t) { throw EAssertionFailed("TEntryOutput.Read: the stream is write-only"); }

int32_t TEntryOutput::Write(const void* buffer, int32_t count) {
    if (fault_) std::rethrow_exception(fault_);
    const auto* in = static_cast<const uint8_t*>(buffer);
    uint8_t* window = owner_.run_->window.data();
    int32_t done = 0;
    while (done < count) {
        const int32_t n = std::min(count - done, windowSize_ - held_);
        std::memcpy(window + held_, in + done, static_cast<size_t>(n));
        held_ += n;
        done += n;
        if (held_ == windowSize_) Flush();
    }
    return done;
}

int64_t TEntryOutput::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t end = handedOn_ + held_;
    int64_t target = offset;
    if (origin == TSeekOrigin::Current || origin == TSeekOrigin::End) target = end + offset;
    if (target != end) throw EAssertionFailed("TEntryOutput.Seek: output is written at its end only");
    return end;
}

void TEntryOutput::Flush() {
    if (held_ == 0) return;
    const int32_t n = held_;
    held_ = 0;
    handedOn_ += n;
    try {
        owner_.FlushOutput(owner_.run_->window.data(), n);
    } catch (...) {
        fault_ = std::current_exception();
        throw;
    }
}

// ---- Decoding ----------------------------------------------------------------

// The run has refused an entry without a decoder before it gets here.
void TBatchUnZip::DecodeEntry() {
    TRunState& r = *run_;
    const TMethodRow* row = FindMethod(r.work.CompressionMethod);
    if (!row) throw EAssertionFailed("DecodeEntry: no decoder for the method");
    r.decrypting = r.work.Encrypted();
    // A stored entry's data is the output itself: the built-in decryption
    // always reads it.
    r.handlerDecrypts = row->kind != TDecoderKind::Stored;

    if (row->kind == TDecoderKind::Stored) {
        for (int32_t n; (n = FillInput(r.input.data())) > 0;) FlushOutput(r.input.data(), n);
        return;
    }

    TEntryInput input(*this);
    TEntryOutput output(*this, row->halfWindows ? kReducedWindowSize : kOutputWindowSize);
    TMemberCoding coding;
    coding.Flags = r.work.Flags;
    coding.CompressedSize = static_cast<uint64_t>(std::max<int64_t>(r.compressedLeft, 0));
    coding.UncompressedSize = static_cast<uint64_t>(std::max<int64_t>(r.work.UncompressedSize, 0));
    try {
        DecodeMethod(*row, input, output, coding);
    } catch (const std::bad_alloc&) {
        if (!input.Fault() && !output.Fault())
            UI->MessageBox("*** inflate out of memory ***", "Error", TMsgButtons::OK);
    } catch (const EInflateError&) {
        // Corrupt data: the decoder stopped early; the CRC-32 check tells.
    } catch (const ELzmaError&) {
        // The same for LZMA data.
    } catch (const EZipException&) {
        // The legacy decoder's word for corrupt data.
    } catch (...) {
        if (!input.Fault() && !output.Fault()) throw;
    }
    // The run's own errors win over whatever the decoder made of them.
    if (input.Fault()) std::rethrow_exception(input.Fault());
    if (output.Fault()) std::rethrow_exception(output.Fault());
    output.Flush();
}
