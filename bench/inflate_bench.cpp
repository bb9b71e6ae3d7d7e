// Inflate speed, side by side with zlib (and libdeflate where the build has
// it): the same raw Deflate streams decoded by Inflate (CRC-32 included,
// output through a stream), by zlib's inflate (raw, windowBits -15) followed
// by zlib's crc32, and by libdeflate's whole-buffer decompressor followed by
// its crc32, in one process. The corpus is built from what the machine has:
// C headers (text), programs from /usr/bin, and already-compressed files;
// each is compressed by zlib at levels 1, 6 and 9. A Deflate64 member made by
// 7zz is decoded as well (zlib has no Deflate64); it is kept beside the
// corpus, so the Windows build, which cannot run 7zz, decodes the same one.
// Times are the best of several turns, in thread CPU time.
//   inflate_bench [--quick] [--seconds=S] [--work=DIR] [--corpus=DIR] [--narrow]
//   inflate_bench --save-corpus=DIR [--quick]
//   inflate_bench --corpus=DIR --once=ours|zlib|libdeflate|none --stream=NAME [--narrow]
// --save-corpus writes the corpus and its streams to DIR, so that the 64-bit
// and the Windows builds decode the very same streams (--corpus=DIR); --once
// decodes one saved stream once, inside MeasuredDecode, for an instruction
// count of that call alone (callgrind's --toggle-collect=MeasuredDecode);
// none does all the rest, for counts that cover a whole process. --narrow
// makes ours decode with the loop of a 32-bit build (its 32-bit
// accumulator), which a 64-bit machine can time where 32-bit programs do not
// run.
#include <time.h>
#include <zlib.h>
#ifdef STUB_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "archive/format/crc32.h"
#include "archive/inflate/inflate.h"
#include "archive/inflate/inflate_blocks.h"
#include "best_times.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// A destination that copies into a buffer made large enough beforehand, as
// zlib's output buffer is.
class TSinkStream : public TStream {
public:
    explicit TSinkStream(size_t capacity) : data_(capacity) {}
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override {
        if (count <= 0) return 0;
        const size_t n = std::min(static_cast<size_t>(count), data_.size() - position_);
        std::memcpy(data_.data() + position_, buffer, n);
        position_ += n;
        return static_cast<int32_t>(n);
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        if (origin == TSeekOrigin::Beginning) position_ = static_cast<size_t>(offset);
        if (origin == TSeekOrigin::Current) position_ = static_cast<size_t>(static_cast<int64_t>(position_) + offset);
        if (origin == TSeekOrigin::End) position_ = static_cast<size_t>(static_cast<int64_t>(data_.size()) + offset);
        return static_cast<int64_t>(position_);
    }
    void Rewind() { position_ = 0; }
    size_t Written() const { return position_; }
    const uint8_t* Data() const { return data_.data(); }

private:
    Bytes data_;
    size_t position_ = 0;
};

// A read-only stream over bytes held elsewhere (no copy of the corpus).
class TViewStream : public TStream {
public:
    TViewStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int32_t Read(void* buffer, int32_t count) override {
        if (count <= 0 || position_ >= size_) return 0;
        const size_t n = std::min(static_cast<size_t>(count), size_ - position_);
        std::memcpy(buffer, data_ + position_, n);
        position_ += n;
        return static_cast<int32_t>(n);
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        int64_t base = 0;
        if (origin == TSeekOrigin::Current) base = static_cast<int64_t>(position_);
        if (origin == TSeekOrigin::End) base = static_cast<int64_t>(size_);
        position_ = static_cast<size_t>(std::max<int64_t>(0, base + offset));
        return static_cast<int64_t>(position_);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Files below the roots, in name order, until limit bytes are gathered.
Bytes Gather(const std::vector<std::string>& roots, size_t limit, const std::function<bool(const fs::path&)>& take) {
    std::vector<fs::path> files;
    for (const std::string& root : roots) {
        std::error_code ec;
        if (!fs::exists(root, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            std::error_code fileEc;
            if (it->is_regular_file(fileEc) && !it->is_symlink(fileEc) && take(it->path())) files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    Bytes out;
    for (const fs::path& file : files) {
        if (out.size() >= limit) break;
        std::ifstream in(file, std::ios::binary);
        Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t take = std::min(data.size(), limit - out.size());
        out.insert(out.end(), data.begin(), data.begin() + static_cast<ptrdiff_t>(take));
    }
    return out;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

Bytes RawDeflate(const Bytes& data, int level) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
    Bytes out(deflateBound(&z, data.size()));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// zlib's raw inflate of the whole stream into out, then its crc32.
uint32_t ZlibInflate(const Bytes& stream, Bytes& out, size_t& produced) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) std::abort();
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    if (status != Z_STREAM_END) {
        std::fprintf(stderr, "zlib inflate failed: %d\n", status);
        std::abort();
    }
    produced = z.total_out;
    inflateEnd(&z);
    return static_cast<uint32_t>(crc32(0, out.data(), static_cast<uInt>(produced)));
}

uint32_t OursInflate(const uint8_t* stream, size_t size, TSinkStream& sink, bool deflate64) {
    TViewStream source(stream, size);
    sink.Rewind();
    TInflateSettings settings;
    settings.Deflate64 = deflate64;
    return Inflate(&source, &sink, &settings);
}

#ifdef STUB_HAVE_LIBDEFLATE
// libdeflate's whole-buffer decompression into out, then its crc32.
uint32_t LibdeflateInflate(libdeflate_decompressor* decompressor, const Bytes& stream, Bytes& out,
                           size_t& produced) {
    if (libdeflate_deflate_decompress(decompressor, stream.data(), stream.size(), out.data(), out.size(),
                                      &produced) != LIBDEFLATE_SUCCESS) {
        std::fprintf(stderr, "libdeflate failed\n");
        std::abort();
    }
    return libdeflate_crc32(0, out.data(), produced);
}
#endif

struct TCorpusFile {
    std::string name;  // shown in the table
    std::string key;   // names its files in a saved corpus
    Bytes data;
};

constexpr int kLevels[] = {1, 6, 9};

std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' || folder.back() == '\\' ? folder + name : folder + "/" + name;
}

bool ReadWholeFile(const std::string& path, Bytes& out) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    out.clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) out.insert(out.end(), chunk, chunk + n);
    std::fclose(file);
    return true;
}

bool WriteWholeFile(const std::string& path, const Bytes& data) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    return std::fclose(file) == 0 && ok;
}

std::string StreamName(const std::string& key, int level) { return key + "-" + std::to_string(level) + ".deflate"; }

// The decoders, as --once names them.
enum class TDecoder { Ours, Zlib, Libdeflate };

// The one call an instruction count covers; kept out of line so that its
// name marks it.
__attribute__((noinline)) uint32_t MeasuredDecode(TDecoder decoder, const Bytes& stream, Bytes& out,
                                                  TSinkStream& sink) {
    size_t produced = 0;
    switch (decoder) {
    case TDecoder::Ours: return OursInflate(stream.data(), stream.size(), sink, false);
    case TDecoder::Zlib: return ZlibInflate(stream, out, produced);
    case TDecoder::Libdeflate:
#ifdef STUB_HAVE_LIBDEFLATE
    {
        libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
        const uint32_t crc = LibdeflateInflate(decompressor, stream, out, produced);
        libdeflate_free_decompressor(decompressor);
        return crc;
    }
#else
        break;
#endif
    }
    std::fprintf(stderr, "this build has no libdeflate\n");
    std::exit(2);
}

// The Deflate64 member's file name beside the corpus.
constexpr const char* kDeflate64Member = "programs-deflate64.zip";

// Makes the Deflate64 member of data with 7zz in work, keeps a copy as kept
// (unless that is empty) and reads it into archive; archive stays empty where
// 7zz is missing, and on Windows, whose build decodes the member its native
// run kept.
void MakeDeflate64Member(const std::string& work, const Bytes& data, const fs::path& kept, Bytes& archive) {
#ifdef _WIN32
    (void)work, (void)data, (void)kept, (void)archive;
#else
    std::error_code ec;
    fs::create_directories(work, ec);
    const fs::path input = fs::path(work) / "programs.bin";
    const fs::path zip = fs::path(work) / kDeflate64Member;
    WriteWholeFile(input.string(), data);
    fs::remove(zip, ec);
    const std::string command = "cd '" + work + "' && 7zz a -tzip -mm=Deflate64 -mx=7 -bd -bso0 -bsp0 '" +
                                zip.filename().string() + "' '" + input.filename().string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0 && ReadWholeFile(zip.string(), archive) && !kept.empty())
        fs::copy_file(zip, kept, fs::copy_options::overwrite_existing, ec);
    fs::remove(input, ec);
    fs::remove(zip, ec);
#endif
}

// --once: decode the saved stream NAME once. The output size comes from the
// corpus file the stream was made of.
int DecodeOnce(const std::string& corpus, const std::string& decoderName, const std::string& name) {
    const TDecoder decoder = decoderName == "zlib"         ? TDecoder::Zlib
                             : decoderName == "libdeflate" ? TDecoder::Libdeflate
                                                           : TDecoder::Ours;
    Bytes stream, original;
    const std::string key = name.substr(0, name.rfind('-'));
    if (!ReadWholeFile(JoinPath(corpus, name), stream) || !ReadWholeFile(JoinPath(corpus, key + ".bin"), original)) {
        std::fprintf(stderr, "cannot read %s or its corpus file in %s\n", name.c_str(), corpus.c_str());
        return 1;
    }
    Bytes out(original.size() + 1);
    TSinkStream sink(original.size());
    const uint32_t expected = Crc32Of(original.data(), original.size());
    // Everything but the decoding: what a count over the whole process takes
    // off each decoder's.
    if (decoderName == "none") {
        std::printf("%zu\n", original.size());
        return 0;
    }
    const uint32_t crc = MeasuredDecode(decoder, stream, out, sink);
    if (crc != expected) {
        std::fprintf(stderr, "%s: wrong output for %s\n", decoderName.c_str(), name.c_str());
        return 1;
    }
    std::printf("%zu\n", original.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 1.0;
    bool quick = false;
    std::string work = (fs::temp_directory_path() / "inflate_bench").string();
    std::string corpusDir, saveDir, once, onceStream;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) quick = true;
        else if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atof(argv[i] + 10);
        else if (std::strncmp(argv[i], "--work=", 7) == 0) work = argv[i] + 7;
        else if (std::strncmp(argv[i], "--corpus=", 9) == 0) corpusDir = argv[i] + 9;
        else if (std::strncmp(argv[i], "--save-corpus=", 14) == 0) saveDir = argv[i] + 14;
        else if (std::strncmp(argv[i], "--once=", 7) == 0) once = argv[i] + 7;
        else if (std::strncmp(argv[i], "--stream=", 9) == 0) onceStream = argv[i] + 9;
        else if (std::strcmp(argv[i], "--narrow") == 0) SetInflatePath(TInflatePath::NarrowFast);
    }
    if (!once.empty()) return DecodeOnce(corpusDir, once, onceStream);
    const size_t scale = quick ? 8 : 1;

    std::vector<TCorpusFile> corpus = {
        {"text (C headers)", "text", {}},
        {"executables (/usr/bin)", "programs", {}},
        {"compressed (.gz files)", "compressed", {}},
    };
    if (!corpusDir.empty()) {
        for (TCorpusFile& file : corpus) {
            if (!ReadWholeFile(JoinPath(corpusDir, file.key + ".bin"), file.data)) {
                std::fprintf(stderr, "cannot read %s in %s\n", file.key.c_str(), corpusDir.c_str());
                return 1;
            }
        }
    } else {
        corpus[0].data = Gather({"/usr/include"}, (16u << 20) / scale, [](const fs::path& p) {
            return p.extension() == ".h";
        });
        corpus[1].data = Gather({"/usr/bin"}, (24u << 20) / scale, [](const fs::path&) { return true; });
        corpus[2].data = Gather({"/usr/share/doc", "/usr/share/man", "/usr/share"}, (10u << 20) / scale,
                                [](const fs::path& p) { return EndsWith(p.string(), ".gz"); });
    }
    if (!saveDir.empty()) {
        std::error_code ec;
        fs::create_directories(saveDir, ec);
        // A member made from an earlier corpus would no longer match it.
        fs::remove(fs::path(saveDir) / kDeflate64Member, ec);
        for (const TCorpusFile& file : corpus) {
            bool ok = WriteWholeFile(JoinPath(saveDir, file.key + ".bin"), file.data);
            for (int level : kLevels)
                ok = ok && WriteWholeFile(JoinPath(saveDir, StreamName(file.key, level)), RawDeflate(file.data, level));
            if (!ok) {
                std::fprintf(stderr, "cannot write the corpus to %s\n", saveDir.c_str());
                return 1;
            }
        }
        return 0;
    }

#ifdef STUB_HAVE_LIBDEFLATE
    constexpr bool kLibdeflate = true;
    libdeflate_decompressor* const decompressor = libdeflate_alloc_decompressor();
#else
    constexpr bool kLibdeflate = false;
#endif
    size_t total = 0;
    for (const TCorpusFile& file : corpus) total += file.data.size();
    std::printf("corpus: %.1f MB of output per level; MB/s of output per second of thread CPU time;\n"
                "ratios are the peer's time over ours (above 1: ours is faster)\n",
                total / 1e6);
    std::printf("%-26s %5s %8s %8s %9s %9s %9s %7s %7s\n", "file", "level", "in MB", "out MB", "ours MB/s",
                "zlib MB/s", kLibdeflate ? "ldef MB/s" : "", "/zlib", kLibdeflate ? "/ldef" : "");

    bool allFaster = true;
    for (const TCorpusFile& file : corpus) {
        if (file.data.empty()) continue;
        for (int level : kLevels) {
            Bytes stream;
            if (corpusDir.empty()) {
                stream = RawDeflate(file.data, level);
            } else if (!ReadWholeFile(JoinPath(corpusDir, StreamName(file.key, level)), stream)) {
                std::fprintf(stderr, "cannot read %s\n", StreamName(file.key, level).c_str());
                return 1;
            }
            const uint32_t expected = Crc32Of(file.data.data(), file.data.size());
            Bytes zout(file.data.size() + 1);
            TSinkStream sink(file.data.size());
            size_t produced = 0;
            if (ZlibInflate(stream, zout, produced) != expected || produced != file.data.size()) {
                std::fprintf(stderr, "zlib: wrong output for %s\n", file.name.c_str());
                return 1;
            }
            if (OursInflate(stream.data(), stream.size(), sink, false) != expected || sink.Written() != file.data.size() ||
                std::memcmp(sink.Data(), file.data.data(), file.data.size()) != 0) {
                std::fprintf(stderr, "ours: wrong output for %s\n", file.name.c_str());
                return 1;
            }
            std::vector<std::function<void()>> decoders = {
                [&] { OursInflate(stream.data(), stream.size(), sink, false); },
                [&] { ZlibInflate(stream, zout, produced); },
            };
#ifdef STUB_HAVE_LIBDEFLATE
            decoders.push_back([&] { LibdeflateInflate(decompressor, stream, zout, produced); });
#endif
            const std::vector<double> times = BestTimes(decoders, seconds);
            const double mb = file.data.size() / 1e6;
            char libdeflateSpeed[16] = "", libdeflateRatio[16] = "";
            if (times.size() > 2) {
                std::snprintf(libdeflateSpeed, sizeof libdeflateSpeed, "%.1f", mb / times[2]);
                std::snprintf(libdeflateRatio, sizeof libdeflateRatio, "%.2f", times[2] / times[0]);
            }
            std::printf("%-26s %5d %8.2f %8.2f %9.1f %9.1f %9s %7.2f %7s\n", file.name.c_str(), level,
                        stream.size() / 1e6, mb, mb / times[0], mb / times[1], libdeflateSpeed, times[1] / times[0],
                        libdeflateRatio);
            std::fflush(stdout);
            if (times[0] > times[1]) allFaster = false;
        }
    }
#ifdef STUB_HAVE_LIBDEFLATE
    libdeflate_free_decompressor(decompressor);
#endif

    // Deflate64: a member made by 7zz from the executables, once for a saved
    // corpus and each time for one built here.
    const Bytes& programs = corpus[1].data;
    const fs::path kept = corpusDir.empty() ? fs::path() : fs::path(corpusDir) / kDeflate64Member;
    Bytes archive;
    if (kept.empty() || !ReadWholeFile(kept.string(), archive)) MakeDeflate64Member(work, programs, kept, archive);
    if (archive.empty()) {
        std::printf("deflate64: no member made by 7zz, skipped\n");
    } else {
        auto get16 = [&](size_t at) { return static_cast<size_t>(archive[at] | archive[at + 1] << 8); };
        auto get32 = [&](size_t at) { return get16(at) | get16(at + 2) << 16; };
        const size_t method = get16(8);
        const uint32_t crc = static_cast<uint32_t>(get32(14));
        const size_t compressed = get32(18);
        const size_t offset = 30 + get16(26) + get16(28);
        TSinkStream sink(programs.size());
        if (method != 9 || OursInflate(archive.data() + offset, compressed, sink, true) != crc ||
            sink.Written() != programs.size()) {
            std::fprintf(stderr, "deflate64: wrong output\n");
            return 1;
        }
        const double ours = BestTimes({[&] { OursInflate(archive.data() + offset, compressed, sink, true); }}, seconds)[0];
        std::printf("%-26s %5s %8.2f %8.2f %9.1f\n", "Deflate64 member (7zz -mx7)", "-", compressed / 1e6,
                    programs.size() / 1e6, programs.size() / 1e6 / ours);
    }
    std::printf("%s\n", allFaster ? "ours at least as fast as zlib on every stream" : "zlib faster on some streams");
    return 0;
}
