// The overlap check of both archive faces on archives whose local headers
// come in several reads: thousands of small members, and members lying
// farther apart than one read takes in. A local header's own lengths, which
// the central directory does not show, can make a member run into the next.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "archive/catalogue/zip_archive.h"
#include "archive/format/archive_errors.h"
#include "batch_helpers.h"

namespace {

struct TBuilt {
    Bytes bytes;
    std::vector<uint32_t> locals;
    std::vector<std::string> names;
};

TBuilt Members(int count, size_t size) {
    ZipBuilder builder;
    TBuilt built;
    for (int i = 0; i < count; ++i) {
        built.names.push_back(std::to_string(100000 + i) + ".bin");
        builder.Add(StoredMember(built.names.back(), Filled(size, static_cast<uint8_t>(i))));
    }
    built.bytes = builder.Build();
    built.locals = builder.localOffsets;
    return built;
}

// The local header of member k says its extra field is long enough to reach
// into the next member's local header.
void StretchLocalExtra(TBuilt& built, int k) {
    const uint32_t reach = built.locals[k + 1] - built.locals[k] - 30 + 1;
    built.bytes[built.locals[k] + 28] = static_cast<uint8_t>(reach);
    built.bytes[built.locals[k] + 29] = static_cast<uint8_t>(reach >> 8);
}

// The refusal each face gives, or "" when it loads the archive.
std::string CatalogueRefusal(const Bytes& bytes) {
    TZipArchive archive(WriteArchive(ScratchDir("spans"), "catalogue.zip", bytes), kArchiveOpenMode);
    try {
        archive.LoadCatalogue();
    } catch (const EZipOverlapped& e) {
        return e.what();
    }
    return "";
}

std::string BatchRefusal(const Bytes& bytes) {
    TBatchUnZip zip;
    zip.SetZipName(WriteArchive(ScratchDir("spans"), "batch.zip", bytes));
    try {
        zip.ReadCatalogue();
    } catch (const EOverlappedEntries& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(MemberSpans, LocalHeadersReadInPiecesStillShowEveryOverlap) {
    struct Case {
        const char* what;
        int count;
        size_t size;
        int stretched;  // the member whose local extra field runs on, or -1
    };
    const Case cases[] = {
        // 9,000 headers of about 60 bytes: several reads of headers.
        {"many small members, none overlapping", 9000, 10, -1},
        {"many small members, the first runs into the second", 9000, 10, 0},
        {"many small members, one in the middle", 9000, 10, 4567},
        {"many small members, the last but one", 9000, 10, 8998},
        // Each header in a read of its own.
        {"members far apart, none overlapping", 12, 70000, -1},
        {"members far apart, one runs into the next", 12, 70000, 6},
    };
    for (const Case& c : cases) {
        TBuilt built = Members(c.count, c.size);
        if (c.stretched >= 0) StretchLocalExtra(built, c.stretched);
        const std::string pair =
            c.stretched < 0 ? "" : built.names[c.stretched] + " and " + built.names[c.stretched + 1];
        const std::string catalogue = CatalogueRefusal(built.bytes);
        const std::string batch = BatchRefusal(built.bytes);
        if (pair.empty()) {
            EXPECT_EQ(catalogue, "") << c.what;
            EXPECT_EQ(batch, "") << c.what;
        } else {
            EXPECT_NE(catalogue.find(pair), std::string::npos) << c.what << ": " << catalogue;
            EXPECT_NE(batch.find(pair), std::string::npos) << c.what << ": " << batch;
        }
    }
}

// Members at the same offset as one far behind them, among many apart: the
// check sorts the members by offset, whatever order the directory gives.
TEST(MemberSpans, ADirectoryPointingBackIsRefused) {
    TBuilt built = Members(9000, 10);
    // The last central header names the first local header.
    const size_t lastCentral = built.bytes.size() - 22 - (46 + built.names.back().size());
    for (int i = 0; i < 4; ++i) built.bytes[lastCentral + 42 + i] = 0;
    const std::string pair = built.names.front() + " and " + built.names.back();
    EXPECT_NE(CatalogueRefusal(built.bytes).find(pair), std::string::npos);
    EXPECT_NE(BatchRefusal(built.bytes).find(pair), std::string::npos);
}
