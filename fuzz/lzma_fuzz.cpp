// Fuzz target for the LZMA decoder. The first bytes set the member, the rest
// is its data (the 4-byte LZMA header, the properties, the stream):
//   byte 0     bit 0 the end-marker flag, bit 1 the source ends 1 to 8 bytes
//              (bits 5-7, plus 1) before the data does
//   bytes 1-3  the declared uncompressed size (at most 16 MiB)
// Any failure must be ELzmaError or a stream error; a member that decodes
// must have written exactly its declared size, and the CRC-32 returned must
// be that of what was written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "archive/format/crc32.h"
#include "archive/lzma/lzma.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace {

constexpr size_t kSettingsBytes = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSettingsBytes) return 0;
    const uint8_t flags = data[0];
    const uint64_t declared = uint64_t{data[1]} | uint64_t{data[2]} << 8 | uint64_t{data[3]} << 16;
    size_t payloadSize = size - kSettingsBytes;
    const size_t missing = (flags & 2) ? 1 + (flags >> 5) : 0;
    payloadSize -= std::min(payloadSize, missing);

    TMemoryStream source;
    source.WriteBuffer(data + kSettingsBytes, static_cast<int32_t>(payloadSize));
    source.SetPosition(0);
    TMemoryStream target;
    TLzmaSettings settings;
    settings.UncompressedSize = declared;
    settings.EndMarker = (flags & 1) != 0;
    settings.CompressedSize = static_cast<int64_t>(payloadSize);
    try {
        const uint32_t crc = LzmaDecode(source, target, settings);
        if (static_cast<uint64_t>(target.Size()) != declared) std::abort();
        if (crc != Crc32Of(target.Memory(), static_cast<size_t>(target.Size()))) std::abort();
    } catch (const ELzmaError&) {
    }
    return 0;
}
