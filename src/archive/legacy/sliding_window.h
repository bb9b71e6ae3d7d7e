// TSlidingWindowStream: a write-at-the-end stream over a target that keeps the
// most recent 32 to 40 KiB in memory, so that the reduce and implode decoders
// can read back earlier output without ever rereading the target. Older bytes
// leave for the target in chunks of 8192 as the window moves on. It is not a
// general buffered stream: writes are allowed only at the end, reads only
// inside the window.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/stream.h"

class TSlidingWindowStream : public TStream {
public:
    static constexpr int32_t kChunkSize = 8192;
    static constexpr int32_t kChunkCount = 5;
    // The most any one Read or Write call moves.
    static constexpr int32_t kMaxTransfer = 32768;

    // Positions of this stream are positions of the target from 0; the target
    // is not owned.
    explicit TSlidingWindowStream(TStream& target);
    // Releases (see Release) when that has not happened yet; errors are lost
    // here, so callers that care call Release themselves.
    ~TSlidingWindowStream() override;
    TSlidingWindowStream(const TSlidingWindowStream&) = delete;
    TSlidingWindowStream& operator=(const TSlidingWindowStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return size_; }

    // Writes every chunk still held to the target, the last one with its
    // fill, when anything was written at all. Later calls do nothing.
    void Release();

private:
    uint8_t* Chunk(int32_t index) { return chunks_.data() + ((first_ + index) % kChunkCount) * kChunkSize; }
    int64_t ChunkPosition(int32_t index) const { return windowStart_ + int64_t{index} * kChunkSize; }
    void WriteChunk(int32_t index, int32_t count);
    // The last chunk is full: the oldest chunk leaves and the others move down.
    void MoveOn();

    TStream& target_;
    std::vector<uint8_t> chunks_;
    int32_t first_ = 0;         // storage slot of chunk 0; the chunks form a ring
    int64_t windowStart_;       // stream position of chunk 0's first byte
    int32_t position_;          // position within the window
    int64_t size_ = 0;          // bytes written so far
    int32_t fill_ = 0;          // bytes in the last chunk
    bool dirty_ = false;
    bool released_ = false;
};
