// Inflate speed, side by side with zlib: the same raw Deflate streams decoded
// by Inflate (CRC-32 included, output through a stream) and by zlib's inflate
// (raw, windowBits -15) followed by zlib's crc32, in one process. The corpus
// is built from what the machine has: C headers (text), programs from
// /usr/bin, and already-compressed files; each is compressed by zlib at
// levels 1, 6 and 9. A Deflate64 member made by 7zz is decoded as well (zlib
// has no Deflate64). Times are the best of several turns, in thread CPU time.
//   inflate_bench [--quick] [--seconds=S] [--work=DIR]
#include <time.h>
#include <zlib.h>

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

#include "archive/crc32.h"
#include "archive/inflate.h"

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

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Processor time of this thread: a busy machine that takes the processor
// away from the run does not count against either decoder.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Best times of two decoders, run in turns for at least the given seconds
// (and 5 turns each), so a busy machine slows both alike.
std::pair<double, double> BestTimes(const std::function<void()>& first, const std::function<void()>& second,
                                    double seconds) {
    double best[2] = {1e30, 1e30};
    const double start = Now();
    for (int turn = 0; turn < 10 || Now() - start < 2 * seconds; ++turn) {
        const double t0 = ThreadSeconds();
        (turn % 2 == 0 ? first : second)();
        best[turn % 2] = std::min(best[turn % 2], ThreadSeconds() - t0);
    }
    return {best[0], best[1]};
}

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

struct TCorpusFile {
    std::string name;
    Bytes data;
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = 1.0;
    bool quick = false;
    std::string work = (fs::temp_directory_path() / "inflate_bench").string();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) quick = true;
        else if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atof(argv[i] + 10);
        else if (std::strncmp(argv[i], "--work=", 7) == 0) work = argv[i] + 7;
    }
    const size_t scale = quick ? 8 : 1;

    std::vector<TCorpusFile> corpus;
    corpus.push_back({"text (C headers)", Gather({"/usr/include"}, (16u << 20) / scale, [](const fs::path& p) {
                          return p.extension() == ".h";
                      })});
    corpus.push_back({"executables (/usr/bin)", Gather({"/usr/bin"}, (24u << 20) / scale, [](const fs::path&) {
                          return true;
                      })});
    corpus.push_back({"compressed (.gz files)",
                      Gather({"/usr/share/doc", "/usr/share/man", "/usr/share"}, (10u << 20) / scale,
                             [](const fs::path& p) { return EndsWith(p.string(), ".gz"); })});
    size_t total = 0;
    for (const TCorpusFile& file : corpus) total += file.data.size();
    std::printf("corpus: %.1f MB of output per level; MB/s of output per second of thread CPU time\n",
                total / 1e6);
    std::printf("%-26s %5s %10s %10s %10s %10s %7s\n", "file", "level", "in MB", "out MB", "ours MB/s", "zlib MB/s",
                "ratio");

    bool allFaster = true;
    for (const TCorpusFile& file : corpus) {
        if (file.data.empty()) continue;
        for (int level : {1, 6, 9}) {
            const Bytes stream = RawDeflate(file.data, level);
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
            const auto [ours, theirs] = BestTimes([&] { OursInflate(stream.data(), stream.size(), sink, false); },
                                                  [&] { ZlibInflate(stream, zout, produced); }, seconds);
            const double mb = file.data.size() / 1e6;
            std::printf("%-26s %5d %10.2f %10.2f %10.1f %10.1f %7.2f\n", file.name.c_str(), level, stream.size() / 1e6,
                        mb, mb / ours, mb / theirs, theirs / ours);
            if (ours > theirs) allFaster = false;
        }
    }

    // Deflate64: a member made by 7zz from the executables.
    const Bytes& programs = corpus[1].data;
    std::error_code ec;
    fs::create_directories(work, ec);
    const fs::path input = fs::path(work) / "programs.bin";
    const fs::path zip = fs::path(work) / "programs-deflate64.zip";
    {
        std::ofstream out(input, std::ios::binary);
        out.write(reinterpret_cast<const char*>(programs.data()), static_cast<std::streamsize>(programs.size()));
    }
    fs::remove(zip, ec);
    const std::string command = "cd '" + work + "' && 7zz a -tzip -mm=Deflate64 -mx=7 -bd -bso0 -bsp0 '" +
                                zip.filename().string() + "' '" + input.filename().string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !fs::exists(zip)) {
        std::printf("deflate64: 7zz not available, skipped\n");
    } else {
        std::ifstream in(zip, std::ios::binary);
        const Bytes archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
        const double ours =
            BestTimes([&] { OursInflate(archive.data() + offset, compressed, sink, true); }, [] {}, seconds).first;
        std::printf("%-26s %5s %10.2f %10.2f %10.1f %10s %7s\n", "Deflate64 member (7zz -mx7)", "-", compressed / 1e6,
                    programs.size() / 1e6, programs.size() / 1e6 / ours, "-", "-");
    }
    fs::remove(input, ec);
    fs::remove(zip, ec);
    std::printf("%s\n", allFaster ? "ours at least as fast as zlib on every stream" : "zlib faster on some streams");
    return 0;
}
