// Start-up cost of a package: before the agreement shows, the installer reads
// the catalogue of its own executable (TZipArchive::LoadCatalogue), and the
// batch extractor reads that of the media archive (TBatchUnZip::ReadCatalogue).
// Times each face's read of the archives given, best of several turns, in
// wall-clock time (a catalogue read is mostly waiting for system calls).
//   catalogue_bench PACKAGE ARCHIVE [TURNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/batch/batch_unzip.h"
#include "archive/catalogue/zip_archive.h"
#include "platform/files.h"

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <typename TRead>
double BestTime(int turns, TRead read) {
    double best = 1e30;
    for (int turn = 0; turn < turns; ++turn) {
        const double start = Now();
        read();
        best = std::min(best, Now() - start);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: catalogue_bench PACKAGE ARCHIVE [TURNS]\n", stderr);
        return 2;
    }
    const std::string package = FromHostPath(argv[1]);
    const std::string payload = FromHostPath(argv[2]);
    const int turns = argc > 3 ? std::atoi(argv[3]) : 5;

    size_t packageEntries = 0;
    const double packageTime = BestTime(turns, [&] {
        TZipArchive archive(package, fmOpenRead | fmShareDenyWrite);
        archive.LoadCatalogue();
        packageEntries = archive.Count();
    });
    int payloadEntries = 0;
    const double payloadTime = BestTime(turns, [&] {
        TBatchUnZip batch;
        batch.SetZipName(payload);
        batch.ReadCatalogue();
        payloadEntries = batch.EntryCount();
    });
    std::printf("%-34s %8zu entries %8.1f ms\n", "package catalogue (TZipArchive)", packageEntries, packageTime * 1e3);
    std::printf("%-34s %8d entries %8.1f ms\n", "archive catalogue (TBatchUnZip)", payloadEntries, payloadTime * 1e3);
    return 0;
}
