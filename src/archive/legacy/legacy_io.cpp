// Input pieces, output pieces, CRC-32 and progress of the legacy decoder.
#include "archive/legacy/legacy_io.h"

#include <algorithm>

#include "archive/format/crc32.h"
#include "archive/decrypt/decrypt.h"

namespace {

// Above this size sent and size are scaled down by 256 before the percentage
// is taken, as the 32-bit arithmetic of the reports has always done.
constexpr int64_t kScaledProgressSize = 16384000;

}  // namespace

TLegacyIO::TLegacyIO(TStream& source, TZipCryptoDecoder* crypto, int64_t compressedSize, uint32_t uncompressedSize,
                     const TLegacyProgress& progress)
    : source_(source),
      crypto_(crypto),
      progress_(progress),
      input_(kInputSize),
      compressedLeft_(compressedSize),
      output_(kOutputSize),
      uncompressedSize_(uncompressedSize),
      crc_(kCrc32Start) {}

bool TLegacyIO::Refill() {
    if (compressedLeft_ <= 0) {
        ended_ = true;
        return false;
    }
    const int64_t inStream = std::max<int64_t>(0, source_.Size() - source_.Position());
    const int32_t wanted = static_cast<int32_t>(std::min<int64_t>({kInputSize, compressedLeft_, inStream}));
    const int32_t got = wanted > 0 ? source_.Read(input_.data(), wanted) : 0;
    if (got <= 0) throw EArchiveReadError();
    if (crypto_) crypto_->DecodeBuffer(input_.data(), got);
    compressedLeft_ -= got;
    inputCount_ = got;
    inputPosition_ = 0;
    return true;
}

uint8_t TLegacyIO::Earlier(uint32_t distance) {
    const int64_t at = Produced() - distance;
    if (at < 0) return 0;
    // The window holds only what was handed on, so the held bytes go first.
    HandOn();
    uint8_t byte = 0;
    window_->Seek(at, TSeekOrigin::Beginning);
    window_->Read(&byte, 1);
    window_->Seek(0, TSeekOrigin::End);
    return byte;
}

void TLegacyIO::HandOn() {
    if (held_ > 0) {
        writer_->WriteBuffer(output_.data(), held_);
        sent_ += held_;
        crc_ = Crc32Update(crc_, output_.data(), static_cast<size_t>(held_));
        held_ = 0;
    }
    const uint8_t percentage = Percentage();
    if (percentage != lastPercentage_ && progress_) {
        lastPercentage_ = percentage;
        bool abort = false;
        progress_(percentage, abort);
        if (abort) throw EUserAbort();
    }
}

uint8_t TLegacyIO::Percentage() const {
    int64_t sent = sent_;
    int64_t size = uncompressedSize_;
    if (size > kScaledProgressSize) {
        sent = (sent + 128) >> 8;
        size = (size + 128) >> 8;
    }
    if (size <= 0) return 0;
    if (sent >= size) return 100;
    return static_cast<uint8_t>(sent * 100 / size);
}
