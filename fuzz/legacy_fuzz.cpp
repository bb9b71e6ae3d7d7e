// Fuzz target for TLegacyDecoder over every method and flag. The first bytes
// choose the member's settings, the rest is its compressed data:
//   byte 0   method: 1 to 6 mostly, now and then one the decoder must refuse
//   byte 1   bit 0 the 8 KiB dictionary, bit 1 the literal tree, bit 2
//            encrypted (the data starts with a header that fits), bit 3 the
//            archive ends 1 to 8 bytes (bits 5-7, plus 1) before the compressed
//            size, bit 4 abort once half is done
//   bytes 2-3 the uncompressed size in units of 4 bytes (at most 256 KiB)
// Any failure must be one of the system's exceptions; a member that decodes
// must report the CRC-32 of exactly what reached the target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "archive/format/crc32.h"
#include "archive/decrypt/decrypt.h"
#include "archive/format/zip_records.h"
#include "archive/legacy/legacy.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace {

constexpr size_t kSettingsBytes = 4;
// Shrunk data has no size to stop at; this keeps one run short.
constexpr int64_t kTargetLimit = 4 << 20;
const std::string kPassword = "fuzz";

class TLimitedStream : public TMemoryStream {
public:
    int32_t Write(const void* buffer, int32_t count) override {
        if (Position() + count > kTargetLimit) throw EWriteError(SWriteError);
        return TMemoryStream::Write(buffer, count);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSettingsBytes) return 0;
    const uint8_t method = data[0] < 240 ? static_cast<uint8_t>(1 + data[0] % 6) : data[0];
    const uint8_t flags = data[1];
    const uint32_t uncompressedSize = (uint32_t{data[2]} | uint32_t{data[3]} << 8) * 4;
    const uint8_t* payload = data + kSettingsBytes;
    const size_t payloadSize = size - kSettingsBytes;
    const bool encrypted = (flags & 4) != 0 && payloadSize >= kEncryptionHeaderSize;
    const uint32_t missing = (flags & 8) ? 1 + (flags >> 5) : 0;

    TMemoryStream source;
    source.WriteBuffer(payload, static_cast<int32_t>(payloadSize));
    source.SetPosition(0);
    uint32_t checkValue = 0;
    if (encrypted) {
        // Whatever the header bytes are, the check value is made to fit them.
        TZipKeys keys;
        keys.Setup(kPassword);
        uint8_t header[kEncryptionHeaderSize];
        for (int i = 0; i < kEncryptionHeaderSize; ++i) header[i] = payload[i];
        keys.DecryptBuffer(header, kEncryptionHeaderSize);
        checkValue = uint32_t{header[kEncryptionHeaderSize - 1]} << 24;
    }
    TZipCryptoDecoder crypto(kPassword, source, checkValue);

    TLimitedStream target;
    TLegacyDecoder decoder(source, encrypted ? &crypto : nullptr, target);
    decoder.CompressedSize = static_cast<uint32_t>(payloadSize) + missing;
    decoder.UncompressedSize = uncompressedSize;
    decoder.Method = method;
    decoder.Flags = static_cast<uint16_t>((flags & 1 ? kFlagImplode8K : 0) | (flags & 2 ? kFlagImplode3Trees : 0));
    if (flags & 16) decoder.OnProgress = [](uint8_t percent, bool& abort) { abort = percent >= 50; };
    try {
        const uint32_t crc = decoder.DecodeLegacy();
        if (crc != Crc32Of(target.Memory(), target.Bytes().size())) std::abort();
    } catch (const Exception&) {
    }
    return 0;
}
