// The sliding window stream of the reduce and implode decoders.
#include "archive/legacy/sliding_window.h"

#include <algorithm>
#include <cstring>

#include "platform/exceptions.h"

namespace {

// Stores the newest output in a ring of five chunks. Write fills the last chunk, MoveOn sends the
// oldest to the target each time that one fills, and Release sends what remains. Read and Seek
// work only on the chunks in memory, so after reading back a caller must seek to the end before
// writing again.
constexpr int32_t kLastChunk = TSlidingWindowStream::kChunkCount - 1;

}  // namespace

// The window starts at -32768 with position_ at 32768, so stream position 0 is the first byte of
// the last chunk. The zeroed chunks before it have negative positions and never reach the target.
TSlidingWindowStream::TSlidingWindowStream(TStream& target)
    : target_(target),
      chunks_(size_t{kChunkCount} * kChunkSize, 0),
      windowStart_(-int64_t{kLastChunk} * kChunkSize),
      position_(kLastChunk * kChunkSize) {
    target_.SetPosition(0);
}

TSlidingWindowStream::~TSlidingWindowStream() {
    try {
        Release();
    } catch (...) {
        // A destructor cannot report; Release called directly does.
    }
}

int32_t TSlidingWindowStream::Read(void* buffer, int32_t count) {
    const int64_t here = windowStart_ + position_;
    const int32_t wanted = static_cast<int32_t>(std::min<int64_t>({count, kMaxTransfer, size_ - here}));
    if (wanted <= 0) return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < wanted) {
        const int32_t index = position_ / kChunkSize;
        const int32_t offset = position_ % kChunkSize;
        // Stops at the chunk's edge, because the next chunk in the ring may wrap round to the
        // front of the storage.
        const int32_t n = std::min(wanted - done, kChunkSize - offset);
        std::memcpy(out + done, Chunk(index) + offset, static_cast<size_t>(n));
        done += n;
        position_ += n;
    }
    return done;
}

int32_t TSlidingWindowStream::Write(const void* buffer, int32_t count) {
    if (windowStart_ + position_ != size_) throw Exception("TSlidingWindowStream.Write: Not at end of stream");
    const int32_t taken = std::min(count, kMaxTransfer);
    if (taken <= 0) return 0;
    dirty_ = true;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    int32_t done = 0;
    while (done < taken) {
        // fill_ is below kChunkSize here, as MoveOn resets it: with fill_ at 8000, 500 bytes go in
        // as 192, then 308.
        const int32_t n = std::min(taken - done, kChunkSize - fill_);
        std::memcpy(Chunk(kLastChunk) + fill_, in + done, static_cast<size_t>(n));
        done += n;
        fill_ += n;
        position_ += n;
        size_ += n;
        if (fill_ == kChunkSize) MoveOn();
    }
    return taken;
}

void TSlidingWindowStream::MoveOn() {
    if (ChunkPosition(0) >= 0) WriteChunk(0, kChunkSize);
    first_ = (first_ + 1) % kChunkCount;
    windowStart_ += kChunkSize;
    // Offsets the step of windowStart_, so the stream position stays the same.
    position_ -= kChunkSize;
    fill_ = 0;
}

int64_t TSlidingWindowStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = 0;
    switch (origin) {
        case TSeekOrigin::Beginning: base = 0; break;
        case TSeekOrigin::Current: base = windowStart_ + position_; break;
        case TSeekOrigin::End: base = size_; break;
        default: throw Exception("TSlidingWindowStream.Seek: invalid origin");
    }
    const int64_t target = base + offset;
    if (target < windowStart_ || target > size_) throw Exception("TSlidingWindowStream.Seek: invalid new position");
    position_ = static_cast<int32_t>(target - windowStart_);
    return target;
}

void TSlidingWindowStream::WriteChunk(int32_t index, int32_t count) {
    const int64_t at = ChunkPosition(index);
    if (target_.Seek(at, TSeekOrigin::Beginning) != at) throw Exception("TSlidingWindowStream.WriteChunk: seek failed");
    if (target_.Write(Chunk(index), count) != count) throw Exception("TSlidingWindowStream.WriteChunk: write failed");
}

void TSlidingWindowStream::Release() {
    if (released_) return;
    // Set before writing, so that the destructor does not retry after a failure.
    released_ = true;
    if (!dirty_) return;
    for (int32_t index = 0; index < kChunkCount; ++index) {
        if (ChunkPosition(index) < 0) continue;
        // After 10000 bytes, chunk 3 writes 8192 at 0 and the last chunk 1808 at 8192.
        WriteChunk(index, index == kLastChunk ? fill_ : kChunkSize);
    }
}
