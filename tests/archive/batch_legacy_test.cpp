// The batch extractor hands shrunk, reduced and imploded entries to the
// shared legacy decoder: the data comes out whole, in windows of 32768 bytes
// (16384 for the reduced methods), and corrupt data fails only its entry.
#include <gtest/gtest.h>

#include "archive/batch/batch_unzip.h"
#include "batch_helpers.h"
#include "support/legacy_encoders.h"

namespace {

// Starts from a stored member of the plain text and swaps only data, method and flags, so whatever
// else StoredMember derives from plain keeps describing the decoded bytes.
ZipMember LegacyMember(const std::string& name, const Bytes& plain, uint16_t method, const Bytes& packed,
                       uint16_t flags = 0) {
    ZipMember m = StoredMember(name, plain);
    m.data = packed;
    m.method = method;
    m.flags = flags;
    return m;
}

TEST(BatchLegacy, EveryMethodThroughTheRun) {
    const Bytes plain = LegacySampleText(40000, 5);
    struct TCase {
        const char* name;
        uint16_t method;
        Bytes packed;
        uint16_t flags;
        std::vector<int> filePercents;
    };
    // The run reports after each window: 16384 of 40000 bytes is 40.96%, shown as 41, and 32768 is
    // 81.92%, shown as 82. Larger windows skip the 41.
    const std::vector<int> halves = {41, 82, 100};
    const std::vector<int> wholes = {82, 100};
    const TCase cases[] = {
        {"shrunk.txt", 1, Shrink(plain), 0, wholes},
        {"reduced1.txt", 2, Reduce(plain, 1), 0, halves},
        {"reduced4.txt", 5, Reduce(plain, 4), 0, halves},
        {"imploded.txt", 6, Implode(plain, {true, true, false}), 6, wholes},
    };
    ZipBuilder builder;
    for (const TCase& c : cases) builder.Add(LegacyMember(c.name, plain, c.method, c.packed, c.flags));
    Bytes broken = Reduce(plain, 2);
    // The first 100 packed bytes stay intact; from there every seventh byte is altered.
    for (size_t i = 100; i < broken.size(); i += 7) broken[i] ^= 0xA5;
    builder.Add(LegacyMember("broken.txt", plain, 3, broken));
    const std::string dir = ScratchDir("legacy");
    TBatchUnZip zip;
    zip.SetZipName(WriteArchive(dir, "l.zip", builder.Build()));
    // One slot more than the cases, because the broken entry may report progress too.
    std::vector<std::vector<int>> percents(std::size(cases) + 1);
    int current = -1;
    // This must fire before any percentage arrives: current is still -1 until then and would index
    // far outside percents.
    zip.OnStartUnZip = [&](TBatchUnZip&, int index, std::string&, bool&) { current = index; };
    zip.OnFilePercentDone = [&](TBatchUnZip&, int p) { percents[static_cast<size_t>(current)].push_back(p); };
    int badCrc = -1;
    zip.OnBadCRC = [&](TBatchUnZip&, int32_t, int32_t, int index) { badCrc = index; };
    for (size_t i = 0; i < std::size(cases); ++i) {
        TMemoryStream out;
        EXPECT_EQ(zip.UnZipToMemory(&out, cases[i].name), 1) << cases[i].name;
        EXPECT_EQ(out.Bytes(), plain) << cases[i].name;
        EXPECT_EQ(percents[i], cases[i].filePercents) << cases[i].name;
    }
    TMemoryStream out;
    EXPECT_EQ(zip.UnZipToMemory(&out, "broken.txt"), 0);
    // The broken entry was added last, so its index equals the number of good cases, 4.
    EXPECT_EQ(badCrc, static_cast<int>(std::size(cases)));
}

}  // namespace
