// The two compressors of the packer: raw Deflate through zlib and ZIP's LZMA
// (method 14) through xz's liblzma. A packer built without liblzma
// (STUB_PACKER_LZMA unset) writes Deflate only.
#include "compressor.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "archive/format/zip_records.h"
#include "pack_error.h"

#ifdef STUB_PACKER_LZMA
#include <lzma.h>
#endif

namespace {

constexpr size_t kOutputPiece = 256 * 1024;
constexpr uint16_t kVersionDeflated = 20;

class TDeflater : public TCompressor {
public:
    explicit TDeflater(int level) : out_(kOutputPiece) {
        // Negative window bits: raw Deflate, no zlib header or trailer.
        if (deflateInit2(&stream_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw EPackError("zlib cannot start compressing");
    }
    ~TDeflater() override { deflateEnd(&stream_); }
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    // Keeps the memory zlib took from one member to the next.
    void Begin(uint64_t) override { deflateReset(&stream_); }

    void Run(const uint8_t* input, size_t count, bool last, const TEmit& emit) override {
        stream_.next_in = const_cast<Bytef*>(input);
        stream_.avail_in = static_cast<uInt>(count);
        int result = Z_OK;
        do {
            stream_.next_out = out_.data();
            stream_.avail_out = static_cast<uInt>(out_.size());
            result = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
            if (result == Z_STREAM_ERROR) throw EPackError("zlib failed while compressing");
            emit(out_.data(), out_.size() - stream_.avail_out);
        } while (stream_.avail_out == 0 || (last && result != Z_STREAM_END));
    }

    uint16_t Method() const override { return kMethodDeflated; }
    uint16_t Flags() const override { return 0; }
    uint16_t VersionNeeded() const override { return kVersionDeflated; }

private:
    z_stream stream_{};
    std::vector<uint8_t> out_;
};

#ifdef STUB_PACKER_LZMA

// LZMA members need version 6.3 to extract, the version that brought them.
constexpr uint16_t kVersionLzma = 63;
// The two bytes before the properties name the encoder's version; readers do
// not look at them. A fixed value keeps the bytes the same from every build.
constexpr uint8_t kLzmaEncoderVersion[2] = {9, 20};
constexpr uint32_t kMinDictionary = 4096;

// The first bytes a member's settings are chosen from.
constexpr size_t kSniffedBytes = 64 * 1024;

// liblzma's raw LZMA1 encoder, which ends every stream with the end marker:
// the member's flag bit 1 says so. The dictionary is no larger than the
// member, which keeps the installer's window to the member's size. The
// encoder starts with the member's first piece of content: where its first
// bytes hold no zero byte the member is taken for text, whose bytes mean the
// same at every position, and the position bits go (pb=0): about 3.5 % off
// text, where programs keep the preset's pb=2. Every build chooses alike.
class TLzmaCompressor : public TCompressor {
public:
    explicit TLzmaCompressor(int level) : level_(static_cast<uint32_t>(level)), out_(kOutputPiece) {}
    ~TLzmaCompressor() override { lzma_end(&stream_); }
    TLzmaCompressor(const TLzmaCompressor&) = delete;
    TLzmaCompressor& operator=(const TLzmaCompressor&) = delete;

    void Begin(uint64_t size) override {
        size_ = size;
        started_ = false;
    }

    void Run(const uint8_t* input, size_t count, bool last, const TEmit& emit) override {
        if (!started_) {
            Start(input, count);
            emit(header_.data(), header_.size());
        }
        stream_.next_in = input;
        stream_.avail_in = count;
        for (;;) {
            stream_.next_out = out_.data();
            stream_.avail_out = out_.size();
            const lzma_ret result = lzma_code(&stream_, last ? LZMA_FINISH : LZMA_RUN);
            if (result != LZMA_OK && result != LZMA_STREAM_END) throw EPackError("liblzma failed while compressing");
            if (out_.size() != stream_.avail_out) emit(out_.data(), out_.size() - stream_.avail_out);
            if (result == LZMA_STREAM_END) break;
            if (!last && stream_.avail_in == 0 && stream_.avail_out != 0) break;
        }
    }

    uint16_t Method() const override { return kMethodLzma; }
    uint16_t Flags() const override { return kFlagLzmaEndMarker; }
    uint16_t VersionNeeded() const override { return kVersionLzma; }

private:
    void Start(const uint8_t* first, size_t count) {
        started_ = true;
        lzma_options_lzma options;
        if (lzma_lzma_preset(&options, level_)) throw EPackError("liblzma has no preset " + std::to_string(level_));
        options.dict_size = static_cast<uint32_t>(std::clamp<uint64_t>(size_, kMinDictionary, options.dict_size));
        const uint8_t* sniffed = first + std::min(count, kSniffedBytes);
        if (std::find(first, sniffed, 0) == sniffed) options.pb = 0;
        const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        if (lzma_raw_encoder(&stream_, filters) != LZMA_OK) throw EPackError("liblzma cannot start compressing");
        // The header: the encoder's version, the size of the properties (5),
        // the properties.
        header_.assign(kLzmaEncoderVersion, kLzmaEncoderVersion + 2);
        header_.push_back(5);
        header_.push_back(0);
        header_.resize(9);
        if (lzma_properties_encode(filters, header_.data() + 4) != LZMA_OK)
            throw EPackError("liblzma cannot write the LZMA properties");
    }

    uint32_t level_;
    uint64_t size_ = 0;
    bool started_ = false;
    lzma_stream stream_ = LZMA_STREAM_INIT;
    std::vector<uint8_t> header_;
    std::vector<uint8_t> out_;
};

#endif

}  // namespace

const char* PackMethodName(TPackMethod method) { return method == TPackMethod::Lzma ? "lzma" : "deflate"; }

std::optional<TPackMethod> ParsePackMethod(const std::string& name) {
    if (name == "lzma") return TPackMethod::Lzma;
    if (name == "deflate") return TPackMethod::Deflate;
    return std::nullopt;
}

bool PackMethodAvailable(TPackMethod method) {
#ifdef STUB_PACKER_LZMA
    (void)method;
    return true;
#else
    return method == TPackMethod::Deflate;
#endif
}

TPackMethod DefaultPackMethod() {
    return PackMethodAvailable(TPackMethod::Lzma) ? TPackMethod::Lzma : TPackMethod::Deflate;
}

std::unique_ptr<TCompressor> MakeCompressor(TPackMethod method, int level) {
#ifdef STUB_PACKER_LZMA
    if (method == TPackMethod::Lzma) return std::make_unique<TLzmaCompressor>(level);
#endif
    if (method != TPackMethod::Deflate) throw EPackError("this packer was built without LZMA");
    return std::make_unique<TDeflater>(level);
}
