// The inflate decoder's output window.
//
// The bytes not yet written are those of the reference window: the slide
// condition, the pieces written and their order follow it exactly. The buffer
// is larger than W + R, though, so sliding only advances the start of the held
// bytes; the history is moved to the buffer's front only when the room behind
// the write point runs out.
#include "archive/inflate/inflate_window.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "archive/format/crc32.h"
#include "archive/inflate/inflate_tables.h"
#include "platform/exceptions.h"

namespace {

// Output between two moves of the history to the buffer's front.
constexpr size_t kRunway = 256 * 1024;
constexpr uint32_t kLargestPiece = kStoredPiece;

// A window's buffer outlives its run: the next run of the same mode takes
// it over. A block this large comes fresh from the system each time it is
// allocated, and the first touch of each of its pages then costs more than
// decoding a page of stored data (tenfold under Wine). One buffer per mode
// is kept; runs on several threads at once allocate the others.
class TSpareBuffer {
public:
    ~TSpareBuffer() { delete[] buffer_.load(); }
    std::unique_ptr<uint8_t[]> Take(size_t capacity) {
        if (uint8_t* spare = buffer_.exchange(nullptr)) return std::unique_ptr<uint8_t[]>(spare);
        return std::unique_ptr<uint8_t[]>(new uint8_t[capacity]);
    }
    void Keep(std::unique_ptr<uint8_t[]> buffer) { delete[] buffer_.exchange(buffer.release()); }

private:
    std::atomic<uint8_t*> buffer_{nullptr};
};

TSpareBuffer gSpareBuffers[2];  // Deflate, Deflate64

TSpareBuffer& SpareBufferOf(uint32_t maxDistance) { return gSpareBuffers[maxDistance == kDeflateMaxDistance ? 0 : 1]; }

}  // namespace

TInflateWindow::TInflateWindow(TStream* dest, bool deflate64)
    : dest_(dest),
      writePoint_(deflate64 ? kDeflate64WritePoint : kDeflateWritePoint),
      maxDistance_(deflate64 ? kDeflate64MaxDistance : kDeflateMaxDistance),
      room_(std::max(deflate64 ? kDeflate64Reserve : kDeflateReserve, kLargestPiece) + kSlack),
      crc_(kCrc32Start) {
    capacity_ = maxDistance_ + writePoint_ + room_ + kRunway;
    buffer_ = SpareBufferOf(maxDistance_).Take(capacity_);
}

TInflateWindow::~TInflateWindow() {
    try {
        Release();
    } catch (...) {
        // A destructor cannot report it; Inflate releases explicitly.
    }
    SpareBufferOf(maxDistance_).Keep(std::move(buffer_));
}

void TInflateWindow::WriteOut(const uint8_t* data, uint32_t count) {
    // A refused write ends all writing: what the destination accepted stays.
    writeFailed_ = true;
    crc_ = Crc32Update(crc_, data, count);
    dest_->WriteBuffer(data, static_cast<int32_t>(count));
    writeFailed_ = false;
}

void TInflateWindow::Slide() {
    WriteOut(buffer_.get() + start_, kSlideSize);
    start_ += kSlideSize;
    if (start_ + writePoint_ + room_ > capacity_) {
        // Keep the held bytes and the longest distance of history.
        const size_t keepFrom = std::min(start_, writePos_ > maxDistance_ ? writePos_ - maxDistance_ : 0);
        const size_t end = writePos_ + pending_;
        std::memmove(buffer_.get(), buffer_.get() + keepFrom, end - keepFrom);
        start_ -= keepFrom;
        writePos_ -= keepFrom;
        origin_ += keepFrom;
    }
}

void TInflateWindow::SlideWhileFull() {
    while (writePos_ - start_ >= writePoint_) Slide();
}

void TInflateWindow::PutByte(uint8_t value) {
    buffer_[writePos_++] = value;
    SlideWhileFull();
}

void TInflateWindow::CopyMatch(uint32_t length, uint32_t distance) {
    if (distance == 0 || distance > writePos_ || length > room_ - kSlack)
        throw EAssertionFailed("TInflateWindow.CopyMatch: the match reaches outside the window");
    uint8_t* to = buffer_.get() + writePos_;
    const uint8_t* from = to - distance;
    if (length <= distance) {
        std::memcpy(to, from, length);
    } else {
        // Overlapping: byte by byte, so a short pattern repeats.
        for (uint32_t i = 0; i < length; ++i) to[i] = from[i];
    }
    writePos_ += length;
    SlideWhileFull();
}

void TInflateWindow::PutBuffer(const void* buffer, int32_t count) {
    const auto* from = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        SlideWhileFull();
        const int32_t fit = static_cast<int32_t>(std::min<size_t>(count, start_ + writePoint_ - writePos_));
        std::memcpy(buffer_.get() + writePos_, from, static_cast<size_t>(fit));
        writePos_ += static_cast<size_t>(fit);
        from += fit;
        count -= fit;
    }
}

uint8_t* TInflateWindow::BufferSpace(int32_t count) {
    if (count < 0 || static_cast<uint32_t>(count) > kLargestPiece)
        throw EAssertionFailed("TInflateWindow.BufferSpace: a piece is at most 16384 bytes");
    // The write position is at or below W, and room_ covers a whole piece.
    return buffer_.get() + writePos_;
}

void TInflateWindow::CommitBuffer(int32_t count) {
    // The bytes already stand in place; slides move them along with the rest.
    pending_ = static_cast<size_t>(count);
    while (pending_ > 0) {
        SlideWhileFull();
        const size_t fit = std::min(pending_, start_ + writePoint_ - writePos_);
        writePos_ += fit;
        pending_ -= fit;
    }
}

uint32_t TInflateWindow::FinalChecksum() {
    Release();
    return ~crc_;
}

void TInflateWindow::Release() {
    if (writeFailed_ || writePos_ == start_) return;
    WriteOut(buffer_.get() + start_, static_cast<uint32_t>(writePos_ - start_));
    origin_ += writePos_;
    start_ = 0;
    writePos_ = 0;
}

void TInflateWindow::BeginFast(TCursor& cursor) {
    cursor.next = buffer_.get() + writePos_;
    cursor.slideAt = buffer_.get() + start_ + writePoint_;
    cursor.base = buffer_.get();
}

void TInflateWindow::EndFast(const TCursor& cursor) {
    writePos_ = static_cast<size_t>(cursor.next - buffer_.get());
    SlideWhileFull();
}
