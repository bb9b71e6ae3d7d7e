// The input and output side shared by the shrink, reduce and implode
// expanders: compressed bits taken lowest first from 4096-byte pieces of the
// member's data, and expanded bytes handed on in pieces of up to 32768 with
// the CRC-32 and the percentage report. Internal to the legacy decoder.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/format/archive_errors.h"
#include "archive/decrypt/decrypt.h"
#include "archive/legacy/legacy.h"
#include "archive/legacy/sliding_window.h"

// The one way the legacy expanders reject defective data.
inline void CheckLegacyData(bool valid) {
    if (!valid) throw EZipInvalidMethod();
}

class TLegacyIO {
public:
    static constexpr int32_t kInputSize = 4096;
    static constexpr int32_t kOutputSize = 32768;

    TLegacyIO(TStream& source, TZipCryptoDecoder* crypto, int64_t compressedSize, uint32_t uncompressedSize,
              const TLegacyProgress& progress);

    // Where handed-on bytes go; window is the same stream when matches read back.
    void SetWriter(TStream& writer, TSlidingWindowStream* window) {
        writer_ = &writer;
        window_ = window;
    }
    // The encryption header was consumed from the compressed bytes.
    void TakeEncryptionHeader() { compressedLeft_ -= kEncryptionHeaderSize; }

    // The next n bits (n up to 24), the first bit of the input lowest. Once
    // the data is used up Ended() turns true and the bits returned mean nothing.
    uint32_t Bits(int n) {
        while (bitCount_ < n) {
            if (inputPosition_ == inputCount_ && !Refill()) return 0;
            bitBuffer_ |= uint32_t{input_[inputPosition_++]} << bitCount_;
            bitCount_ += 8;
        }
        const uint32_t value = bitBuffer_ & ((uint32_t{1} << n) - 1);
        bitBuffer_ >>= n;
        bitCount_ -= n;
        return value;
    }
    bool Ended() const { return ended_; }

    void Put(uint8_t byte) {
        output_[held_++] = byte;
        if (held_ == kOutputSize || sent_ + held_ == uncompressedSize_) HandOn();
    }
    // The output byte distance positions back from the next one; 0 before the
    // first output byte.
    uint8_t Earlier(uint32_t distance);
    // Bytes output so far, handed on or not.
    int64_t Produced() const { return sent_ + held_; }
    bool Complete() const { return Produced() >= uncompressedSize_; }

    // Write what is held, feed it to the CRC-32, report the percentage.
    void HandOn();
    uint32_t Crc() const { return ~crc_; }

private:
    bool Refill();
    uint8_t Percentage() const;

    TStream& source_;
    TZipCryptoDecoder* crypto_;
    const TLegacyProgress& progress_;
    TStream* writer_ = nullptr;
    TSlidingWindowStream* window_ = nullptr;

    std::vector<uint8_t> input_;
    int32_t inputCount_ = 0;
    int32_t inputPosition_ = 0;
    int64_t compressedLeft_;
    bool ended_ = false;
    uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;

    std::vector<uint8_t> output_;
    int32_t held_ = 0;
    int64_t sent_ = 0;
    int64_t uncompressedSize_;
    uint32_t crc_;
    uint8_t lastPercentage_ = 0;
};

// The three expanders, one per file.
void ExpandShrunk(TLegacyIO& io);
void ExpandReduced(TLegacyIO& io, int factor);
void ExpandImploded(TLegacyIO& io, bool largeDictionary, bool literalTree);
