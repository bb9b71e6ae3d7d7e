// Shared by the batch extractor tests: archives written to scratch folders,
// the event log, and the fixture tree every tool-made archive holds.
#pragma once

#include <string>
#include <vector>

#include "archive/batch/batch_unzip.h"
#include "archive/format/crc32.h"
#include "support/test_support.h"
#include "support/zip_builder.h"

// The files of tests/fixtures/parts/50-batch.sh's tree, relative to it.
inline const std::vector<std::string> kTreeFiles = {"readme.txt",        "media\\banner.bmp", "media\\pics\\a.jpg",
                                                    "docs\\numbers.txt", "docs\\random.bin",  "empty.txt"};

inline std::string WriteArchive(const std::string& folder, const std::string& name, const Bytes& bytes) {
    const std::string path = folder + "\\" + name;
    WriteWholeFile(path, bytes);
    return path;
}

inline Bytes Filled(size_t size, uint8_t seed) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return data;
}

// A central directory with its records in another order than the local
// headers: rebuilt from the builder's own output.
inline Bytes ReorderCentral(const Bytes& archive, uint32_t centralOffset, uint32_t endOffset,
                            const std::vector<size_t>& order) {
    std::vector<Bytes> records;
    for (size_t at = centralOffset; at < endOffset;) {
        const size_t length = 46 + (archive[at + 28] | archive[at + 29] << 8) + (archive[at + 30] | archive[at + 31] << 8) +
                              (archive[at + 32] | archive[at + 33] << 8);
        records.emplace_back(archive.begin() + static_cast<std::ptrdiff_t>(at),
                             archive.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    Bytes out(archive.begin(), archive.begin() + centralOffset);
    for (size_t i : order) out.insert(out.end(), records[i].begin(), records[i].end());
    out.insert(out.end(), archive.begin() + endOffset, archive.end());
    return out;
}
