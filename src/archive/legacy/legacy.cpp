// TLegacyDecoder: picks the expander for the member's method, puts the
// decryption and the sliding window in place, and makes sure the output
// produced so far reaches the target however the member ends.
#include "archive/legacy/legacy.h"

#include <optional>

#include "archive/decrypt/decrypt.h"
#include "archive/legacy/legacy_io.h"
#include "archive/format/zip_records.h"

namespace {

}  // namespace

TLegacyDecoder::TLegacyDecoder(TStream& source, TZipCryptoDecoder* crypto, TStream& target)
    : source_(source), crypto_(crypto), target_(target) {}

TLegacyDecoder::~TLegacyDecoder() = default;

uint32_t TLegacyDecoder::DecodeLegacy() {
    TLegacyIO io(source_, crypto_, CompressedSize, UncompressedSize, OnProgress);
    // Reduced and imploded data read back earlier output; shrunk data never does.
    std::optional<TSlidingWindowStream> window;
    if (Method >= kMethodReducedFirst && Method <= kMethodImploded) {
        window.emplace(target_);
        io.SetWriter(*window, &*window);
    } else {
        io.SetWriter(target_, nullptr);
    }
    try {
        if (crypto_) {
            crypto_->DecryptHeader();
            io.TakeEncryptionHeader();
        }
        if (Method == kMethodShrunk) {
            ExpandShrunk(io);
        } else if (Method >= kMethodReducedFirst && Method <= kMethodReducedLast) {
            ExpandReduced(io, Method - 1);
        } else if (Method == kMethodImploded) {
            // Imploding tells its dictionary size and whether literals
            // have a tree of their own in general-purpose flag bits 1 and 2.
            ExpandImploded(io, (Flags & kFlagImplode8K) != 0, (Flags & kFlagImplode3Trees) != 0);
        } else {
            throw EZipInvalidMethod();
        }
        io.HandOn();
        if (window) window->Release();
    } catch (...) {
        // The first error is the one reported; the output produced before it
        // still reaches the target (the window writes its chunks when it goes).
        try {
            io.HandOn();
        } catch (...) {
        }
        throw;
    }
    return io.Crc();
}
