// Start-up's integrity check on a large installer: a 1 MB stub, the record
// and a 200 MB archive of random bytes, in a file on disk, checked by
// CheckIntegrity as start-up runs it. A second turn times a file without a
// record, which the search reads to its end. Times are the best of several
// turns, in wall-clock time; the first turn warms the file cache.
//   integrity_bench [--work=DIR] [--megabytes=N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "archive/format/crc32.h"
#include "archive/format/integrity_record.h"
#include "archive/catalogue/zip_archive.h"
#include "platform/file_stream.h"

namespace fs = std::filesystem;

namespace {

double BestSeconds(const std::string& path, TIntegrity expected, int turns) {
    double best = 1e9;
    for (int turn = 0; turn < turns; ++turn) {
        const auto start = std::chrono::steady_clock::now();
        TFileStream file(FromHostPath(path), kArchiveOpenMode);
        const TIntegrity result = CheckIntegrity(file);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (result != expected) {
            std::fprintf(stderr, "integrity_bench: unexpected result\n");
            std::exit(1);
        }
        best = std::min(best, took.count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::string work = (fs::temp_directory_path() / "integrity_bench").string();
    size_t megabytes = 200;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--work=", 0) == 0) work = arg.substr(7);
        else if (arg.rfind("--megabytes=", 0) == 0) megabytes = std::stoul(arg.substr(12));
    }
    fs::create_directories(work);

    std::vector<uint8_t> stub(1 << 20, 'S');
    std::vector<uint8_t> archive(megabytes << 20);
    std::mt19937 random(16);
    for (size_t i = 0; i + 4 <= archive.size(); i += 4) {
        const uint32_t word = random();
        std::memcpy(archive.data() + i, &word, 4);
    }
    std::memcpy(archive.data(), "PK\3\4", 4);
    const auto record = IntegrityRecord(archive.size(), Crc32Of(archive.data(), archive.size()));

    const std::string sealed = work + "/sealed.exe";
    const std::string plain = work + "/plain.exe";
    {
        std::ofstream out(sealed, std::ios::binary);
        out.write(reinterpret_cast<const char*>(stub.data()), static_cast<std::streamsize>(stub.size()));
        out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
        out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    }
    {
        std::ofstream out(plain, std::ios::binary);
        out.write(reinterpret_cast<const char*>(stub.data()), static_cast<std::streamsize>(stub.size()));
        out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    }

    const double withRecord = BestSeconds(sealed, TIntegrity::Intact, 5);
    const double withoutRecord = BestSeconds(plain, TIntegrity::NoRecord, 5);
    std::printf("integrity check, %zu MB archive: %.3f s with a record (%.0f MB/s), %.3f s without one\n",
                megabytes, withRecord, static_cast<double>(megabytes) / withRecord, withoutRecord);
    fs::remove(sealed);
    fs::remove(plain);
    return 0;
}
