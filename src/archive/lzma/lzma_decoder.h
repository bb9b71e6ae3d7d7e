// TLzmaDecoder: the range decoder and the LZMA model (literals with their lc,
// lp and pb context bits, matches, the four repeated distances, the state
// machine, the length coders and the distance slots with their align bits)
// decoding into a ring window. It knows nothing of streams, sizes or chunks:
// the run in lzma.cpp hands it input with room and tells it how far it may
// write.
#pragma once

#include <cstdint>
#include <memory>

struct TLzmaProperties {
    uint32_t lc;              // literal context bits: high bits of the previous byte
    uint32_t lp;              // literal position bits
    uint32_t pb;              // position bits of the match flags and lengths
    uint32_t dictionarySize;  // no distance reaches further back
};

class TLzmaDecoder {
public:
    enum class TStop { Limit, Input, Marker };

    // windowSize: at least 1 and no more than the distances need.
    TLzmaDecoder(const TLzmaProperties& properties, uint32_t windowSize);
    ~TLzmaDecoder();
    TLzmaDecoder(const TLzmaDecoder&) = delete;
    TLzmaDecoder& operator=(const TLzmaDecoder&) = delete;

    // The first five bytes of the stream: a zero and the initial code.
    void Start(const uint8_t*& next);
    // Decode while the window position is below limit and next below
    // inputLimit; a match that reaches past limit goes on in the next call.
    TStop Run(const uint8_t*& next, const uint8_t* inputLimit, uint32_t limit);
    // Decode one more symbol; true when it is the end marker.
    bool AtMarker(const uint8_t*& next);

    uint8_t* Window() const { return window_.get(); }
    uint32_t WindowSize() const { return windowSize_; }
    uint32_t Position() const { return pos_; }
    // The window is full: writing starts again at its beginning.
    void Wrap() {
        base_ += windowSize_;
        pos_ = 0;
    }
    uint64_t Produced() const { return base_ + pos_; }
    bool MatchPending() const { return pendingLength_ != 0; }

    struct TProbabilities;

private:
    std::unique_ptr<TProbabilities> probs_;
    std::unique_ptr<uint16_t[]> literals_;
    std::unique_ptr<uint8_t[]> window_;
    const uint32_t windowSize_;
    const uint32_t dictionarySize_;
    const uint32_t lc_;
    const uint32_t lpMask_;
    const uint32_t pbMask_;
    uint32_t pos_ = 0;
    uint64_t base_ = 0;
    uint32_t range_ = 0xFFFFFFFFu;
    uint32_t code_ = 0;
    uint32_t state_ = 0;
    uint32_t rep_[4] = {};
    uint32_t pendingLength_ = 0;
};
