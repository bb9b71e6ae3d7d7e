// The inflate decoder's bit input.
#include "archive/inflate/inflate_bits.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "archive/inflate/inflate_error.h"
#include "archive/inflate/inflate_tables.h"
#include "platform/exceptions.h"
#include "platform/rounded_percent.h"

namespace {

inline uint32_t LoadLittle32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

}  // namespace

TInBitStream::TInBitStream(TStream* source, const TProgressHook* hook, int64_t total)
    : source_(source), buffer_(new uint8_t[kBufferSize + 8]()) {
    if (source == nullptr)
        throw EAssertionFailed("TInBitStream.Create: Cannot create a bit stream wrapping a nil stream");
    if (hook != nullptr && *hook && total > 0) {
        hook_ = hook;
        total_ = total;
    }
}

TInBitStream::~TInBitStream() {
    try {
        Release();
    } catch (...) {
        // A destructor cannot report it; Inflate releases explicitly.
    }
}

int64_t TInBitStream::HeldSourceBytes() const {
    // The padding is the last bytes of the buffer; once consumed bits reach
    // into it, no source byte is left unconsumed.
    const int64_t held = static_cast<int64_t>(endPos_ - readPos_) + valid_ / 8 - padding_;
    return held > 0 ? held : 0;
}

void TInBitStream::Release() {
    if (released_) return;
    released_ = true;
    source_->Seek(-HeldSourceBytes(), TSeekOrigin::Current);
}

void TInBitStream::ReportProgress(int32_t received) {
    fetched_ += received;
    (*hook_)(RoundedPercent(fetched_, total_));
}

bool TInBitStream::FillBuffer() {
    const int32_t left = endPos_ - readPos_;
    if (left >= 4) throw EAssertionFailed("TInBitStream.FillBuffer: the buffer should be almost empty");
    // Padding bytes that move along stay padding.
    const int32_t movedPadding = std::min(padding_, left);
    std::memmove(buffer_.get(), buffer_.get() + readPos_, static_cast<size_t>(left));
    readPos_ = 0;
    endPos_ = left;
    padding_ = movedPadding;
    const int32_t wanted = kBufferSize - left;
    int32_t received = source_->Read(buffer_.get() + left, wanted);
    if (received < 0) received = 0;
    endPos_ += received;
    if (endPos_ == 0) return false;
    if (received < wanted && endPos_ % 4 != 0) {
        const int32_t pad = 4 - endPos_ % 4;
        std::memset(buffer_.get() + endPos_, 0, static_cast<size_t>(pad));
        endPos_ += pad;
        padding_ += pad;
    }
    if (hook_ != nullptr) ReportProgress(received);
    return true;
}

uint32_t TInBitStream::LoadWord() {
    const uint32_t word = LoadLittle32(buffer_.get() + readPos_);
    readPos_ += 4;
    return word;
}

uint32_t TInBitStream::PeekBitsSlow(int n) {
    if (n < 1 || n > 32) throw EAssertionFailed("TInBitStream.PeekBits: count of bits must be between 1 and 32 inclusive");
    peeked_ = n;
    // PeekBits has answered every count the accumulator covers: valid_ < n <= 32.
    if (endPos_ - readPos_ < 4) FillBuffer();
    // After a refill the buffer holds at least a word or nothing at all.
    const uint32_t word = endPos_ - readPos_ >= 4 ? LoadLittle32(buffer_.get() + readPos_) : 0;
    return (accumulator_ | (word << valid_)) & LowBits(static_cast<unsigned>(n));
}

void TInBitStream::DiscardBitsSlow(int n) {
    InflateCheck(n >= 1 && n <= 32, "count of bits must be between 1 and 32 inclusive [TInBitStream.DiscardBits]");
    if (n > peeked_) throw EAssertionFailed("TInBitStream.DiscardBits: discarding more bits than peeked");
    peeked_ = 0;
    if (n <= valid_) {
        accumulator_ = n == 32 ? 0 : accumulator_ >> n;
        valid_ -= n;
        return;
    }
    InflateCheck(endPos_ - readPos_ >= 4, "no more compressed data in stream [TInBitStream.DiscardBits]");
    const int rest = n - valid_;
    const uint32_t word = LoadWord();
    accumulator_ = rest == 32 ? 0 : word >> rest;
    valid_ = 32 - rest;
}

uint32_t TInBitStream::ReadBit() {
    if (valid_ == 0) {
        if (endPos_ - readPos_ < 4)
            InflateCheck(FillBuffer(), "no more compressed data in stream [TInBitStream.ReadBit]");
        accumulator_ = LoadWord();
        valid_ = 32;
    }
    const uint32_t bit = accumulator_ & 1;
    accumulator_ >>= 1;
    --valid_;
    return bit;
}

uint32_t TInBitStream::ReadBits(int n) {
    InflateCheck(n >= 1 && n <= 16, "count of bits must be between 1 and 16 inclusive [TInBitStream.ReadBits]");
    const uint32_t mask = LowBits(static_cast<unsigned>(n));
    if (valid_ >= n) {
        const uint32_t value = accumulator_ & mask;
        accumulator_ >>= n;
        valid_ -= n;
        return value;
    }
    if (endPos_ - readPos_ < 4)
        InflateCheck(FillBuffer(), "no more compressed data in stream [TInBitStream.ReadBits]");
    const int rest = n - valid_;
    const uint32_t word = LoadWord();
    const uint32_t value = (accumulator_ | (word << valid_)) & mask;
    accumulator_ = word >> rest;
    valid_ = 32 - rest;
    return value;
}

void TInBitStream::ReadBuffer(void* buffer, int32_t count) {
    if (valid_ % 8 != 0)
        throw EAssertionFailed("TInBitStream.ReadBuffer. cannot read a buffer unless the stream is byte-aligned");
    auto* out = static_cast<uint8_t*>(buffer);
    // The accumulator's whole bytes come first; padding is never data.
    while (count > 0 && valid_ > 0) {
        InflateCheck(HeldSourceBytes() > 0, "no more compressed data in stream [TInBitStream.ReadBuffer]");
        *out++ = static_cast<uint8_t>(accumulator_);
        accumulator_ = valid_ == 8 ? 0 : accumulator_ >> 8;
        valid_ -= 8;
        --count;
    }
    while (count > 0) {
        const int32_t unread = endPos_ - readPos_;
        const int32_t data = std::max(0, unread - padding_);
        if (data == 0) {
            // Only padding left, or nothing: the source is used up unless a
            // refill of an empty buffer brings more.
            InflateCheck(unread == 0 && padding_ == 0 && FillBuffer(),
                         "no more compressed data in stream [TInBitStream.ReadBuffer]");
            continue;
        }
        const int32_t n = std::min(count, data);
        std::memcpy(out, buffer_.get() + readPos_, static_cast<size_t>(n));
        readPos_ += n;
        out += n;
        count -= n;
    }
}

void TInBitStream::SkipToByteBoundary() {
    const int drop = valid_ % 8;
    accumulator_ >>= drop;
    valid_ -= drop;
}

void TInBitStream::BeginFast(TCursor& cursor) const {
    const uint8_t* base = buffer_.get();
    // Words are loaded on a grid that starts at the read position; the last
    // grid point at or below the end is where the next refill becomes due.
    const int32_t refillAt = readPos_ + ((endPos_ - readPos_) & ~3);
    cursor.next = base + readPos_;
    cursor.end = base + refillAt;
    cursor.bits = accumulator_;
    cursor.count = static_cast<unsigned>(valid_);
}

void TInBitStream::EndFast(const TCursor& cursor) {
    const uint8_t* base = buffer_.get();
    // Bits consumed, counted from the buffer's first bit (negative while the
    // accumulator still holds bits from before the last refill).
    const int64_t consumed = 8 * static_cast<int64_t>(cursor.next - base) - cursor.count;
    const int64_t before = 8 * static_cast<int64_t>(readPos_) - valid_;
    if (consumed == before) return;
    // The word-wise accumulator stands on the first grid point at or past the
    // consumed position and holds the bits between.
    const int64_t grid = readPos_ & 3;
    int64_t readPos = (consumed + 7) / 8;
    if (consumed < 0) readPos = 0;
    readPos += ((grid - readPos) % 4 + 4) % 4;
    const int valid = static_cast<int>(8 * readPos - consumed);
    uint32_t accumulator = 0;
    if (valid > 0) {
        if (readPos <= cursor.next - base)
            accumulator = static_cast<uint32_t>(cursor.bits) & LowBits(static_cast<unsigned>(valid));
        else
            accumulator = LoadLittle32(base + readPos - 4) >> (32 - valid);
    }
    readPos_ = static_cast<int32_t>(readPos);
    valid_ = valid;
    accumulator_ = accumulator;
    peeked_ = 0;
}
