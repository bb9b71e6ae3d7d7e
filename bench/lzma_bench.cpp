// LZMA decoding speed, side by side with xz's liblzma: the same raw LZMA
// streams decoded by LzmaDecode (CRC-32 included, output through a stream in
// chunks) and by liblzma's raw LZMA1 decoder into one buffer followed by
// zlib's crc32, in one process. The corpus is built from what the machine
// has: C headers (text), programs from /usr/bin, and already-compressed
// files, 8 MB of each at most; liblzma compresses each at preset 6 with the
// end marker, as the packer does. Times are the best of several turns, in
// thread CPU time.
//   lzma_bench [--seconds=S] [--corpus=DIR]
//   lzma_bench --save-corpus=DIR
// --save-corpus writes each data's bytes (NAME.raw) and its member
// (NAME.lzma: the ZIP method's header, then the stream) to DIR, so that the
// Windows build, under Wine, decodes the very same streams (--corpus=DIR);
// it links the liblzma that scripts/install-deps.sh builds for it.
#include <lzma.h>
#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "archive/lzma/lzma.h"
#include "best_times.h"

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
Bytes Compress(const Bytes& plain) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    Bytes properties(5);
    lzma_properties_encode(filters, properties.data());
    Bytes out(plain.size() + plain.size() / 2 + 4096);
    size_t written = 0;
    lzma_raw_buffer_encode(filters, nullptr, plain.data(), plain.size(), out.data(), &written, out.size());
    Bytes member(9 + written);
    member[0] = 9;
    member[1] = 20;
    member[2] = 5;
    std::copy(properties.begin(), properties.end(), member.begin() + 4);
    std::copy(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written), member.begin() + 9);
    return member;
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

struct TData {
    const char* Name;
    Bytes Plain, Member;
};

// The machine's files, compressed here, or the saved corpus.
std::vector<TData> Corpus(const std::string& dir) {
    const char* const names[] = {"text", "programs", "compressed"};
    std::vector<TData> corpus;
    if (!dir.empty()) {
        for (const char* name : names)
            corpus.push_back({name, ReadFile(fs::path(dir) / (std::string(name) + ".raw")),
                              ReadFile(fs::path(dir) / (std::string(name) + ".lzma"))});
        return corpus;
    }
    const auto extension = [](std::initializer_list<const char*> list) {
        return [list](const fs::path& p) {
            for (const char* e : list)
                if (p.extension() == e) return true;
            return false;
        };
    };
    const Bytes plains[] = {
        Gather("/usr/include", extension({".h"})),
        Gather("/usr/bin", [](const fs::path&) { return true; }),
        Gather("/usr/share", extension({".gz", ".png", ".jpg", ".xz"})),
    };
    for (size_t i = 0; i < std::size(names); ++i) corpus.push_back({names[i], plains[i], Compress(plains[i])});
    return corpus;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 3;
    std::string corpusDir, saveDir;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atof(argv[i] + 10);
        else if (std::strncmp(argv[i], "--corpus=", 9) == 0) corpusDir = argv[i] + 9;
        else if (std::strncmp(argv[i], "--save-corpus=", 14) == 0) saveDir = argv[i] + 14;
    }
    const std::vector<TData> corpus = Corpus(corpusDir);
    if (!saveDir.empty()) {
        fs::create_directories(saveDir);
        for (const TData& data : corpus) {
            WriteFile(fs::path(saveDir) / (std::string(data.Name) + ".raw"), data.Plain);
            WriteFile(fs::path(saveDir) / (std::string(data.Name) + ".lzma"), data.Member);
        }
        return 0;
    }
    std::printf("%-11s %9s %8s %10s %10s %6s\n", "data", "MB", "ratio", "ours MB/s", "liblzma", "ours/liblzma");
    for (const auto& [name, plain, member] : corpus) {
        if (member.size() < 9 || plain.empty()) {
            std::printf("%s: no data\n", name);
            return 1;
        }
        const Bytes properties(member.begin() + 4, member.begin() + 9);
        const Bytes stream(member.begin() + 9, member.end());
        TViewStream source(member);
        TSinkStream sink(plain.size());
        TLzmaSettings settings;
        settings.UncompressedSize = plain.size();
        settings.EndMarker = true;
        uint32_t ourCrc = 0, theirCrc = 0;
        Bytes theirs(plain.size());
        lzma_filter filters[] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
        lzma_properties_decode(&filters[0], nullptr, properties.data(), properties.size());
        const std::vector<std::function<void()>> decoders = {
            [&] {
                source.Rewind();
                sink.Rewind();
                ourCrc = LzmaDecode(source, sink, settings);
            },
            [&] {
                size_t inPos = 0, outPos = 0;
                lzma_raw_buffer_decode(filters, nullptr, stream.data(), &inPos, stream.size(), theirs.data(), &outPos,
                                       theirs.size());
                theirCrc = static_cast<uint32_t>(crc32(0, theirs.data(), static_cast<uInt>(outPos)));
            },
        };
        const std::vector<double> best = BestTimes(decoders, seconds);
        free(filters[0].options);
        if (ourCrc != theirCrc) std::printf("%s: the decoders disagree\n", name);
        const double mb = static_cast<double>(plain.size()) / 1e6;
        std::printf("%-11s %9.1f %8.3f %10.1f %10.1f %6.2f\n", name, mb,
                    static_cast<double>(member.size()) / static_cast<double>(plain.size()), mb / best[0],
                    mb / best[1], best[1] / best[0]);
    }
    return 0;
}
