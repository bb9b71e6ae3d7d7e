// LzmaDecode: reads the member's LZMA header, sizes the window, runs the
// decoder in chunks and hands each chunk to the destination with its CRC-32,
// and holds the stream to the member's declared size and end-marker flag.
// Defects become ELzmaError.
#include "archive/lzma/lzma.h"

#include <algorithm>
#include <string>

#include "archive/format/crc32.h"
#include "archive/lzma/lzma_decoder.h"
#include "archive/lzma/lzma_error.h"
#include "archive/lzma/lzma_input.h"
#include "archive/format/archive_errors.h"
#include "platform/little_endian.h"

void LzmaFail(TLzmaDefect defect) { throw EInternalLzmaError(defect); }

namespace {

// The header before the stream: the encoder's version (2 bytes), the size of
// the properties (2 bytes, always 5), the properties byte ((pb * 5 + lp) * 9
// + lc) and the dictionary size (4 bytes).
constexpr int kHeaderSize = 9;
constexpr uint16_t kPropertiesSize = 5;
constexpr uint32_t kMaxPropertiesByte = 9 * 5 * 5;
// Smaller dictionaries are taken as this size, as encoders write them.
constexpr uint32_t kMinDictionary = 4096;
// Output leaves the window for the destination at least this often.
constexpr uint32_t kChunk = 1 << 16;

const char* const kLzmaErrorPrefix = "Veltrane LZMA error, possibly a corrupted compressed stream. (Internal cause: ";

TLzmaProperties ReadHeader(const uint8_t* header) {
    LzmaCheck(GetLE16(header + 2) == kPropertiesSize, TLzmaDefect::PropertiesSize);
    uint32_t byte = header[4];
    LzmaCheck(byte < kMaxPropertiesByte, TLzmaDefect::Properties);
    TLzmaProperties properties;
    properties.lc = byte % 9;
    byte /= 9;
    properties.lp = byte % 5;
    properties.pb = byte / 5;
    properties.dictionarySize = std::max(GetLE32(header + 5), kMinDictionary);
    return properties;
}

// Writes the window's bytes from flushed up to the decoder's position.
class TChunkWriter {
public:
    explicit TChunkWriter(TStream& dest) : dest_(dest) {}
    void Flush(const TLzmaDecoder& decoder) {
        const uint32_t pos = decoder.Position();
        if (pos <= flushed_) return;
        const uint8_t* data = decoder.Window() + flushed_;
        const uint32_t count = pos - flushed_;
        flushed_ = pos;
        crc_ = Crc32Update(crc_, data, count);
        dest_.WriteBuffer(data, static_cast<int32_t>(count));
    }
    void Wrapped() { flushed_ = 0; }
    uint32_t Flushed() const { return flushed_; }
    uint32_t Crc() const { return ~crc_; }

private:
    TStream& dest_;
    uint32_t flushed_ = 0;
    uint32_t crc_ = kCrc32Start;
};

uint32_t Run(TLzmaInput& input, const TLzmaSettings& settings, std::unique_ptr<TLzmaDecoder>& owner,
             TChunkWriter& writer) {
    const uint8_t* next = input.Fill(input.Begin());
    LzmaCheck(input.Available(next) >= kHeaderSize, TLzmaDefect::HeaderTruncated);
    const TLzmaProperties properties = ReadHeader(next);
    next += kHeaderSize;

    // No distance reaches past the member's start, so a window of the
    // member's size serves a larger dictionary.
    const uint64_t declared = settings.UncompressedSize;
    const uint64_t windowSize = std::max<uint64_t>(std::min<uint64_t>(properties.dictionarySize, declared), 1);
    LzmaCheck(windowSize <= kLzmaMaxWindow, TLzmaDefect::WindowTooLarge);
    owner = std::make_unique<TLzmaDecoder>(properties, static_cast<uint32_t>(windowSize));
    TLzmaDecoder& decoder = *owner;
    decoder.Start(next);
    LzmaCheck(!input.PastEnd(next), TLzmaDefect::Truncated);

    for (;;) {
        const uint64_t produced = decoder.Produced();
        if (produced == declared) {
            LzmaCheck(!decoder.MatchPending(), TLzmaDefect::DataPastSize);
            if (settings.EndMarker) {
                if (!input.Ended() && next >= input.SymbolLimit()) next = input.Fill(next);
                LzmaCheck(decoder.AtMarker(next), TLzmaDefect::DataPastSize);
                LzmaCheck(!input.PastEnd(next), TLzmaDefect::Truncated);
            }
            break;
        }
        if (decoder.Position() == decoder.WindowSize()) {
            writer.Flush(decoder);
            decoder.Wrap();
            writer.Wrapped();
        }
        if (!input.Ended() && next >= input.SymbolLimit()) next = input.Fill(next);
        const uint64_t room = std::min<uint64_t>({decoder.WindowSize() - decoder.Position(),
                                                  writer.Flushed() + kChunk - decoder.Position(), declared - produced});
        const TLzmaDecoder::TStop stop =
            decoder.Run(next, input.SymbolLimit(), decoder.Position() + static_cast<uint32_t>(room));
        LzmaCheck(!input.PastEnd(next), TLzmaDefect::Truncated);
        if (stop == TLzmaDecoder::TStop::Marker)
            LzmaFail(settings.EndMarker ? TLzmaDefect::StreamShorterThanSize : TLzmaDefect::MarkerBeforeSize);
        if (decoder.Position() - writer.Flushed() >= kChunk) writer.Flush(decoder);
    }
    writer.Flush(decoder);
    return writer.Crc();
}

// Hands on what was decoded before a stop, losing any error of the
// destination (the first error is the one reported).
void FlushQuietly(const std::unique_ptr<TLzmaDecoder>& decoder, TChunkWriter& writer) {
    if (!decoder) return;
    try {
        writer.Flush(*decoder);
    } catch (...) {
    }
}

}  // namespace

uint32_t LzmaDecode(TStream& source, TStream& dest, const TLzmaSettings& settings) {
    TLzmaInput input(source, settings.CompressedSize, settings.OnReadProgress);
    std::unique_ptr<TLzmaDecoder> decoder;
    TChunkWriter writer(dest);
    try {
        return Run(input, settings, decoder, writer);
    } catch (const EInternalLzmaError& error) {
        FlushQuietly(decoder, writer);
        std::string message(kLzmaErrorPrefix);
        message.append(error.what()).push_back(')');
        throw ELzmaError(message);
    } catch (const EAbortProgress&) {
        FlushQuietly(decoder, writer);
        return 0;
    }
}
