// LZMA decoding speed, side by side with xz's liblzma: the same raw LZMA
// streams decoded by LzmaDecode (CRC-32 included, output through a stream in
// chunks) and by liblzma's raw LZMA1 decoder into one buffer followed by
// zlib's crc32, in one process. The corpus is built from what the machine
// has: C headers (text), programs from /usr/bin, and already-compressed
// files, 8 MB of each at most; liblzma compresses each at preset 6 with the
// end marker, as the packer does. Times are the best of several turns, in
// thread CPU time. Native builds only: the Windows builds have no liblzma.
//   lzma_bench [--seconds=S]
#include <lzma.h>
#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "archive/lzma/lzma.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// 8,388,608 bytes. The table counts megabytes of 1,000,000 bytes, so a corpus filled to this limit
// shows as 8.4 MB.
constexpr size_t kLimit = 8 << 20;

// Collects decoded bytes in memory allocated before the clock starts, so a timed run pays for the
// copy but not for buffer growth. The position never passes the capacity: a write that does not
// fit is cut to the room left, and the short count returned tells the caller so.
class TSinkStream : public TStream {
public:
    explicit TSinkStream(size_t capacity) : data_(capacity) {}
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override {
        const size_t n = std::min(static_cast<size_t>(count), data_.size() - position_);
        std::memcpy(data_.data() + position_, buffer, n);
        position_ += n;
        return static_cast<int32_t>(n);
    }
    // Moves nothing and ignores both arguments: it only reports the position. Rewind is what
    // starts a new turn at the front.
    int64_t Seek(int64_t, TSeekOrigin) override { return static_cast<int64_t>(position_); }
    void Rewind() { position_ = 0; }

private:
    Bytes data_;
    size_t position_ = 0;
};

// Serves the compressed member from memory. At the end of the data Read returns 0.
class TViewStream : public TStream {
public:
    explicit TViewStream(const Bytes& data) : data_(data) {}
    int32_t Read(void* buffer, int32_t count) override {
        const size_t n = std::min(static_cast<size_t>(count), data_.size() - position_);
        std::memcpy(buffer, data_.data() + position_, n);
        position_ += n;
        return static_cast<int32_t>(n);
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t, TSeekOrigin) override { return static_cast<int64_t>(position_); }
    void Rewind() { position_ = 0; }

private:
    // A reference, not a copy: the bytes given to the constructor must outlive the stream and keep
    // their size.
    const Bytes& data_;
    size_t position_ = 0;
};

// Processor time of the calling thread, so time spent waiting while other programs run is not
// counted.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Best time per call of each decoder, taking turns so a busy machine slows
// both alike.
std::vector<double> BestTimes(const std::vector<std::function<void()>>& decoders, double seconds) {
    std::vector<double> best(decoders.size(), 1e30);
    const double start = ThreadSeconds();
    // The seconds are shared by all decoders, and six turns are the minimum. With two decoders
    // taking 1 s per call and seconds at 3, the minimum decides: three turns each, about 6 s in
    // all.
    for (int turn = 0; turn < 6 || ThreadSeconds() - start < seconds; ++turn) {
        const size_t which = static_cast<size_t>(turn) % decoders.size();
        const double t0 = ThreadSeconds();
        decoders[which]();
        best[which] = std::min(best[which], ThreadSeconds() - t0);
    }
    return best;
}

// Joins the accepted files below root into one block of at most kLimit bytes. A root that cannot
// be opened gives an end iterator and so an empty result.
Bytes Gather(const std::string& root, const std::function<bool(const fs::path&)>& take) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        // is_regular_file follows links, so the second test is what keeps a linked file from being
        // taken again under another name.
        if (it->is_regular_file(ec) && !it->is_symlink(ec) && take(it->path())) files.push_back(it->path());
    }
    // Directory order is unspecified; sorting gives the same corpus on each run over unchanged
    // files.
    std::sort(files.begin(), files.end());
    Bytes out;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The last file is cut to fit: with 7 MiB gathered and a 3 MiB file next, 1 MiB is
        // appended and the loop ends. Stopping at the limit also keeps the subtraction from going
        // below zero.
        out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(
                                                               std::min(bytes.size(), kLimit - out.size())));
        if (out.size() >= kLimit) break;
    }
    return out;
}

// The ZIP member's data: the 4-byte header, the properties, the stream.
Bytes Compress(const Bytes& plain, Bytes& properties) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    properties.assign(5, 0);
    lzma_properties_encode(filters, properties.data());
    // Half as much again plus 4096 bytes, because data that is already compressed can grow when
    // encoded.
    Bytes out(plain.size() + plain.size() / 2 + 4096);
    size_t written = 0;
    lzma_raw_buffer_encode(filters, nullptr, plain.data(), plain.size(), out.data(), &written, out.size());
    // 4 header bytes and 5 property bytes come before the stream, hence the 9 here and in main.
    Bytes member(9 + written);
    member[0] = 9;
    member[1] = 20;
    // Length of the properties, low byte first; the high byte at index 3 is already zero from the
    // vector's construction.
    member[2] = 5;
    std::copy(properties.begin(), properties.end(), member.begin() + 4);
    std::copy(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written), member.begin() + 9);
    return member;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 3;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atof(argv[i] + 10);
    const auto extension = [](std::initializer_list<const char*> list) {
        // The lambda copies the initializer_list but not the array behind it, which dies with the
        // full expression of the call. The predicate must therefore be used within that
        // expression, as the Gather calls below do.
        return [list](const fs::path& p) {
            for (const char* e : list)
                if (p.extension() == e) return true;
            return false;
        };
    };
    const std::pair<const char*, Bytes> corpus[] = {
        {"text", Gather("/usr/include", extension({".h"}))},
        {"programs", Gather("/usr/bin", [](const fs::path&) { return true; })},
        {"compressed", Gather("/usr/share", extension({".gz", ".png", ".jpg", ".xz"}))},
    };
    std::printf("%-11s %9s %8s %10s %10s %6s\n", "data", "MB", "ratio", "ours MB/s", "liblzma", "ours/liblzma");
    for (const auto& [name, plain] : corpus) {
        Bytes properties;
        const Bytes member = Compress(plain, properties);
        // liblzma's raw decoder takes the bare stream and gets the properties separately, while
        // LzmaDecode is given the whole member.
        const Bytes stream(member.begin() + 9, member.end());
        TViewStream source(member);
        TSinkStream sink(plain.size());
        TLzmaSettings settings;
        settings.UncompressedSize = plain.size();
        settings.EndMarker = true;
        uint32_t ourCrc = 0, theirCrc = 0;
        Bytes theirs(plain.size());
        lzma_filter filters[] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
        // Allocates the options with malloc, as no allocator is passed, and stores them in
        // filters[0]. Every timed liblzma call reads them, so they are freed only after BestTimes
        // returns.
        lzma_properties_decode(&filters[0], nullptr, properties.data(), properties.size());
        const std::vector<std::function<void()>> decoders = {
            [&] {
                source.Rewind();
                sink.Rewind();
                ourCrc = LzmaDecode(source, sink, settings);
            },
            [&] {
                // Both positions are advanced by the decoder, so each call needs them back at
                // zero.
                size_t inPos = 0, outPos = 0;
                lzma_raw_buffer_decode(filters, nullptr, stream.data(), &inPos, stream.size(), theirs.data(), &outPos,
                                       theirs.size());
                theirCrc = static_cast<uint32_t>(crc32(0, theirs.data(), static_cast<uInt>(outPos)));
            },
        };
        const std::vector<double> best = BestTimes(decoders, seconds);
        free(filters[0].options);
        // Compares the checksums left by each decoder's last turn. A mismatch is reported, but the
        // row is still printed and the run goes on.
        if (ourCrc != theirCrc) std::printf("%s: the decoders disagree\n", name);
        const double mb = static_cast<double>(plain.size()) / 1e6;
        // The last column divides liblzma's time by ours, so above 1 means ours is faster: 0.05 s
        // for ours and 0.04 s for liblzma give 0.80.
        std::printf("%-11s %9.1f %8.3f %10.1f %10.1f %6.2f\n", name, mb,
                    static_cast<double>(member.size()) / static_cast<double>(plain.size()), mb / best[0],
                    mb / best[1], best[1] / best[0]);
    }
    return 0;
}
