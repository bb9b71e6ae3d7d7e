// TInflateWindow: the inflate decoder's output window. It holds the recent
// output for matches to copy from, writes it to the destination in slides of
// 32768 bytes once the bytes held reach the write point W, and keeps the CRC-32
// of everything written. It does not know Huffman codes or bit input.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/stream.h"

class TInflateWindow {
public:
    TInflateWindow(TStream* dest, bool deflate64);
    // Writes out what is still held when Release has not (errors swallowed).
    ~TInflateWindow();
    TInflateWindow(const TInflateWindow&) = delete;
    TInflateWindow& operator=(const TInflateWindow&) = delete;

    void PutByte(uint8_t value);
    // Copy length bytes from distance bytes back; distance must not exceed
    // Produced() and length must not exceed the mode's longest match.
    void CopyMatch(uint32_t length, uint32_t distance);
    void PutBuffer(const void* buffer, int32_t count);

    // Room for count bytes (at most 16384) at the write position, for a
    // caller that fills them in place and then calls CommitBuffer; the same
    // as PutBuffer of those bytes without the copy.
    uint8_t* BufferSpace(int32_t count);
    void CommitBuffer(int32_t count);

    // Write out every byte held; the complement of the CRC-32 register.
    uint32_t FinalChecksum();
    // Write out every byte held (the final write of destruction), unless a
    // write to the destination has already failed.
    void Release();

    // Bytes produced in this run so far.
    uint64_t Produced() const { return origin_ + static_cast<uint64_t>(writePos_); }

    // Direct access for the decoder's fast path. Once next has reached
    // slideAt a slide is due; until then the buffer has room for the mode's
    // longest match plus kSlack bytes (a few literals more, and copies that
    // store up to 29 bytes past their end). History reaches back to base: the
    // whole output, or at least the mode's longest distance.
    struct TCursor {
        uint8_t* next;
        uint8_t* slideAt;
        const uint8_t* base;
    };
    static constexpr uint32_t kSlack = 64;
    void BeginFast(TCursor& cursor);
    // Take back the write position and slide as the operations would have.
    void EndFast(const TCursor& cursor);

private:
    void Slide();
    void SlideWhileFull();
    void WriteOut(const uint8_t* data, uint32_t count);

    TStream* dest_;
    uint32_t writePoint_;   // W
    uint32_t maxDistance_;
    uint32_t room_;         // what one operation may add past W
    size_t capacity_;
    std::unique_ptr<uint8_t[]> buffer_;
    // The held bytes are [start_, writePos_); history reaches back to 0.
    size_t start_ = 0;
    size_t writePos_ = 0;
    size_t pending_ = 0;    // bytes placed past writePos_ by BufferSpace
    uint64_t origin_ = 0;   // output count at buffer index 0
    uint32_t crc_;
    bool writeFailed_ = false;
};
