// The LZMA decoder: the data of a ZIP member stored with method 14, its
// 4-byte header (the encoder's version and the size of the properties), the
// 5 properties bytes and the range-coded stream. Output goes to a stream in
// chunks through a window no larger than the member; the result is the
// CRC-32 of everything written. It does not decrypt: an encrypted member's
// source is already the decrypting stream.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/exceptions.h"
#include "platform/stream.h"

struct TLzmaSettings {
    // The member's declared uncompressed size: the stream must give exactly
    // this many bytes, and the window never needs to be larger.
    uint64_t UncompressedSize = 0;
    // General-purpose flag bit 1: an end-of-stream marker ends the data
    // (and must follow the declared size); otherwise the size alone does.
    bool EndMarker = false;
    // Source bytes the member's data may take; -1: up to the source's end.
    int64_t CompressedSize = -1;
    // Called with the percentage of CompressedSize read so far (nothing when
    // that is -1); may raise EAbortProgress to stop the run.
    std::function<void(int percent)> OnReadProgress;
};

// Defective compressed data; the message carries the cause.
class ELzmaError : public Exception {
public:
    using Exception::Exception;
};

// The largest window the decoder allocates: a member whose dictionary and
// size both exceed it is refused before anything is allocated.
inline constexpr uint64_t kLzmaMaxWindow = uint64_t{256} << 20;

// Decode from source (at the member's data) into dest; settings may be null
// only for an empty member. Returns 0 when the progress hook stopped the run.
uint32_t LzmaDecode(TStream& source, TStream& dest, const TLzmaSettings& settings);
