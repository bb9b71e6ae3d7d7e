// TInBitStream: the inflate decoder's bit input. It reads the source in pieces
// of 16384 bytes, hands out bits least significant first through a 32-bit
// accumulator, reports read progress, and on release gives every byte it read
// ahead back to the source. Not a general-purpose reader: the decoder's block
// routines are its only users.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "archive/inflate/inflate_tables.h"
#include "platform/stream.h"

class TInBitStream {
public:
    using TProgressHook = std::function<void(int percent)>;

    static constexpr int32_t kBufferSize = 16384;

    // hook may be null; it is used only when set and total is above 0.
    TInBitStream(TStream* source, const TProgressHook* hook, int64_t total);
    // Repositions the source when Release has not done it (errors swallowed).
    ~TInBitStream();
    TInBitStream(const TInBitStream&) = delete;
    TInBitStream& operator=(const TInBitStream&) = delete;

    // The next n bits (1 to 32) without consuming them; zeros past the data.
    // Most peeks and discards find their bits in the accumulator: those are
    // inline, everything else goes to the out-of-line forms.
    uint32_t PeekBits(int n) {
        if (n >= 1 && n <= 32 && valid_ >= n) {
            peeked_ = n;
            return accumulator_ & LowBits(static_cast<unsigned>(n));
        }
        return PeekBitsSlow(n);
    }
    // Consume n bits (1 to 32), no more than the last peek showed.
    void DiscardBits(int n) {
        if (n >= 1 && n < 32 && n <= peeked_ && n <= valid_) {
            peeked_ = 0;
            accumulator_ >>= n;
            valid_ -= n;
            return;
        }
        DiscardBitsSlow(n);
    }
    uint32_t ReadBit();
    // Consume n bits (1 to 16); the first bit read is the lowest.
    uint32_t ReadBits(int n);
    // Copy the next count bytes; only on a byte boundary.
    void ReadBuffer(void* buffer, int32_t count);
    void SkipToByteBoundary();

    // Put the source just past the last byte of which any bit was consumed.
    // Done once; later calls do nothing.
    void Release();

    // Direct access for the decoder's fast path, which consumes bits from the
    // buffer with a wider accumulator of its own. The cursor's accumulator
    // starts as this one; next points at the first unread buffer byte. The
    // fast path may load and consume bytes below end without any refill
    // becoming due: the word-wise accumulator would refill only when it needs
    // a bit at or past end.
    struct TCursor {
        const uint8_t* next;
        const uint8_t* end;
        uint64_t bits;      // valid low bits; the bits above are zero or the stream's next bits
        unsigned count;     // number of valid bits
    };
    void BeginFast(TCursor& cursor) const;
    // Take back the state the fast path reached; the same state the word-wise
    // accumulator would hold after consuming the same bits.
    void EndFast(const TCursor& cursor);

private:
    uint32_t PeekBitsSlow(int n);
    void DiscardBitsSlow(int n);
    // Refill when fewer than 4 unread bytes are left; false when no data is left.
    bool FillBuffer();
    // The next little-endian word of the buffer (at least 4 bytes must be there).
    uint32_t LoadWord();
    // Source bytes held (buffer and accumulator) that nothing has consumed.
    int64_t HeldSourceBytes() const;
    void ReportProgress(int32_t received);

    TStream* source_;
    const TProgressHook* hook_ = nullptr;
    int64_t total_ = 0;
    int64_t fetched_ = 0;

    std::unique_ptr<uint8_t[]> buffer_;
    int32_t readPos_ = 0;
    int32_t endPos_ = 0;
    int32_t padding_ = 0;   // zero bytes appended behind the end of the source data

    uint32_t accumulator_ = 0;
    int valid_ = 0;         // valid bits in the accumulator, 0 to 32
    int peeked_ = 0;        // bits shown by the last PeekBits, 0 after DiscardBits
    bool released_ = false;
};
