// The inflate decoder on streams that real compressors made (fixture part
// 30-inflate.sh): zlib at every level and strategy, and ZIP members that 7zz
// wrote with Deflate64 and Deflate, one of them encrypted. Each decodes to the
// input it came from, returns that input's CRC-32 and leaves the source just
// past its data; a stream cut short fails or returns another CRC-32.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "archive/format/crc32.h"
#include "archive/inflate/inflate.h"
#include "archive/inflate/inflate_blocks.h"
#include "inflate_trace.h"
#include "platform/exceptions.h"
#include "support/test_support.h"

namespace {

// One stream of the manifest. Both names are relative to the inflate fixture folder: stream is the
// compressed file, expected the file it must decode to. A zip line needs its fourth field, because
// the members test takes anything other than "-" as a password, an empty string too.
struct TManifestLine {
    std::string kind;      // "raw" or "zip"
    std::string stream;
    std::string expected;
    std::string password;  // zip only; "-" for none
};

// Splits each line at white space, so a name cannot hold a space. A line with fewer than three
// fields is dropped without a failure; tests that count their streams notice a manifest that
// yields too few.
std::vector<TManifestLine> ReadManifest() {
    std::vector<TManifestLine> lines;
    const Bytes text = ReadWholeFile(FixturePath("inflate\\manifest.txt"));
    std::istringstream in(std::string(text.begin(), text.end()));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        TManifestLine entry;
        if (!(fields >> entry.kind >> entry.stream >> entry.expected)) continue;
        // A missing fourth field leaves password empty, which does no harm on raw lines, where it
        // is not read.
        fields >> entry.password;
        lines.push_back(entry);
    }
    return lines;
}

// Manifest names may use forward slashes; they become the backslashes that the literal fixture
// paths in these tests use.
std::string InflatePath(const std::string& name) {
    std::string path = "inflate\\" + name;
    for (char& c : path)
        if (c == '/') c = '\\';
    return FixturePath(path);
}

// Rewinds after the write, so the decoder starts at the first byte. The length passes through
// int32_t, which limits a fixture to less than 2 GiB.
TMemoryStream MemoryOf(const Bytes& bytes) {
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
    return stream;
}

// Low byte first: 0x50 0x4B gives 0x4B50. The caller keeps at + 1 inside b.
uint16_t Get16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
// The high half is widened before the shift, so its top bit cannot land in the sign of an int. The
// bytes 50 4B 03 04 give 0x4B50 | 0x0403 << 16 = 0x04034B50.
uint32_t Get32(const Bytes& b, size_t at) { return Get16(b, at) | static_cast<uint32_t>(Get16(b, at + 2)) << 16; }

// The first member of a tool-made archive, from its local header.
struct TLocalMember {
    // Bit 0 marks an encrypted member, bit 3 one whose checksum and sizes follow the data.
    uint16_t flags = 0;
    // 8 is Deflate, 9 is Deflate64.
    uint16_t method = 0;
    uint16_t time = 0;
    uint32_t crc = 0;
    // For an encrypted member this includes the 12-byte encryption header.
    uint32_t compressedSize = 0;
    size_t dataOffset = 0;
};

// Checks with EXPECT because the ASSERT macros return without a value, which does not compile in a
// function that returns one.
TLocalMember FirstMember(const Bytes& zip) {
    TLocalMember m;
    EXPECT_GE(zip.size(), 30u);
    EXPECT_EQ(Get32(zip, 0), 0x04034B50u);
    m.flags = Get16(zip, 6);
    m.method = Get16(zip, 8);
    m.time = Get16(zip, 10);
    // Checksum and size come from the local header whatever flag bit 3 says, so a fixture must
    // have them filled in there.
    m.crc = Get32(zip, 14);
    m.compressedSize = Get32(zip, 18);
    // The fixed part is 30 bytes; the lengths of the name and of the extra field are at 26 and 28.
    // A name of 8 bytes without an extra field puts the data at 38.
    m.dataOffset = 30u + Get16(zip, 26) + Get16(zip, 28);
    return m;
}

}  // namespace

TEST(InflateFixtures, ZlibStreamsAtEveryLevelAndStrategy) {
    if (!HaveFixture("inflate\\manifest.txt")) GTEST_SKIP() << "python3 was missing when the fixtures were made";
    int count = 0;
    for (const TManifestLine& line : ReadManifest()) {
        if (line.kind != "raw") continue;
        ++count;
        Bytes stream = ReadWholeFile(InflatePath(line.stream));
        const Bytes expected = ReadWholeFile(InflatePath(line.expected));
        // Taken before the trailing bytes are added, since this is where the source must stand
        // afterwards, however far the decoder read ahead.
        const size_t streamSize = stream.size();
        stream.insert(stream.end(), {0x12, 0x34, 0x56, 0x78, 0x9A});  // what follows the member
        TMemoryStream source = MemoryOf(stream);
        TMemoryStream dest;
        uint32_t crc = 0;
        ASSERT_NO_THROW(crc = Inflate(&source, &dest, nullptr)) << line.stream;
        // Compared as a bool, so a mismatch prints the stream's name and not the contents of two
        // files.
        EXPECT_EQ(dest.Bytes() == expected, true) << line.stream;
        EXPECT_EQ(crc, Crc32Of(expected.data(), expected.size())) << line.stream;
        EXPECT_EQ(source.Position(), static_cast<int64_t>(streamSize)) << line.stream;
    }
    // A loop that ran no stream would pass, so the number of streams is checked as well.
    EXPECT_GT(count, 300);
}

TEST(InflateFixtures, ZlibStreamsCutShort) {
    if (!HaveFixture("inflate\\manifest.txt")) GTEST_SKIP() << "python3 was missing when the fixtures were made";
    for (const TManifestLine& line : ReadManifest()) {
        // Level 6 alone keeps the run short: each stream is decoded three times here.
        if (line.kind != "raw" || line.stream.find(".l6.") == std::string::npos) continue;
        const Bytes stream = ReadWholeFile(InflatePath(line.stream));
        const Bytes expected = ReadWholeFile(InflatePath(line.expected));
        // Keeps size - 3 from wrapping round and leaves some data before each cut; 8 bytes are cut
        // at 2, 4 and 5.
        if (stream.size() < 8) continue;
        const uint32_t full = Crc32Of(expected.data(), expected.size());
        for (size_t cut : {stream.size() / 3, stream.size() / 2, stream.size() - 3}) {
            TMemoryStream source = MemoryOf(Bytes(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(cut)));
            TMemoryStream dest;
            bool failed = false;
            try {
                // Either outcome is accepted: an error, or a normal return whose CRC-32 differs
                // from that of the whole input.
                EXPECT_NE(Inflate(&source, &dest, nullptr), full) << line.stream << " cut at " << cut;
            } catch (const EInflateError&) {
                failed = true;
            }
            // What was decoded before the cut is in the destination; the zero
            // bits read past the end (at most 3 bytes of padding and the rest
            // of the last word) may add a few symbols more.
            const Bytes& got = dest.Bytes();
            // The last 64 * 258 = 16512 bytes, 64 matches of the greatest Deflate length, are left
            // out of the comparison. Of 20000 bytes the first 3488 must be right; with 16512 or
            // fewer nothing is compared.
            const size_t sure = got.size() > 64 * 258 ? got.size() - 64 * 258 : 0;
            EXPECT_LE(sure, expected.size()) << line.stream << " cut at " << cut;
            // The smaller of the two sizes bounds the comparison, because the EXPECT_LE before it
            // does not stop the test and expected may be the shorter one.
            EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<ptrdiff_t>(std::min(sure, expected.size())),
                                   expected.begin()))
                << line.stream << " cut at " << cut;
            EXPECT_LE(source.Position(), static_cast<int64_t>(cut)) << line.stream;
            (void)failed;
        }
    }
}

TEST(InflateFixtures, SevenZipDeflate64AndDeflateMembers) {
    if (!HaveFixture("inflate\\manifest.txt")) GTEST_SKIP() << "python3 was missing when the fixtures were made";
    int deflate64 = 0;
    for (const TManifestLine& line : ReadManifest()) {
        if (line.kind != "zip") continue;
        const Bytes zip = ReadWholeFile(InflatePath(line.stream));
        const Bytes expected = ReadWholeFile(InflatePath(line.expected));
        const TLocalMember member = FirstMember(zip);
        ASSERT_TRUE(member.method == 8 || member.method == 9) << line.stream << " method " << member.method;
        if (member.method == 9) ++deflate64;
        TInflateSettings settings;
        settings.Deflate64 = member.method == 9;
        if (line.password != "-") {
            ASSERT_TRUE(member.flags & 1) << line.stream;
            settings.DecryptPassword = line.password;
            // The encryption header is checked against the high byte of the CRC-32, or of the time
            // when flag bit 3 is set. The shift puts the time's high byte where the CRC's stands:
            // 0x6A21 becomes 0x6A210000.
            settings.HeaderCheck = (member.flags & 8) ? static_cast<uint32_t>(member.time) << 16 : member.crc;
        }
        TMemoryStream source = MemoryOf(zip);
        // Decoding starts at the member's data, not at the start of the archive.
        source.SetPosition(static_cast<int64_t>(member.dataOffset));
        TMemoryStream dest;
        uint32_t crc = 0;
        ASSERT_NO_THROW(crc = Inflate(&source, &dest, &settings)) << line.stream;
        EXPECT_EQ(dest.Bytes() == expected, true) << line.stream;
        EXPECT_EQ(crc, member.crc) << line.stream;
        EXPECT_EQ(source.Position(), static_cast<int64_t>(member.dataOffset + member.compressedSize)) << line.stream;
    }
    // Without a Deflate64 member the count below could not hold, so the test reports a skip;
    // members already decoded have been checked by then.
    if (deflate64 == 0) GTEST_SKIP() << "7zz was missing when the fixtures were made";
    EXPECT_GE(deflate64, 9);
}

TEST(InflateFixtures, Deflate64MemberWithTheWrongPassword) {
    if (!HaveFixture("inflate\\d64-text-encrypted.zip")) GTEST_SKIP() << "7zz was missing when the fixtures were made";
    const Bytes zip = ReadWholeFile(InflatePath("d64-text-encrypted.zip"));
    const TLocalMember member = FirstMember(zip);
    TInflateSettings settings;
    settings.Deflate64 = true;
    settings.HeaderCheck = (member.flags & 8) ? static_cast<uint32_t>(member.time) << 16 : member.crc;
    TMemoryStream source = MemoryOf(zip);
    source.SetPosition(static_cast<int64_t>(member.dataOffset));
    TMemoryStream dest;
    // Of these, most fail the check byte; one that passes decrypts garbage,
    // which fails as data or gives another CRC-32.
    for (const char* password : {"Secret", "secret1", "x", "s3cret"}) {
        settings.DecryptPassword = password;
        try {
            EXPECT_NE(Inflate(&source, &dest, &settings), member.crc) << password;
        } catch (const EInflatePasswordError&) {
            // A password refused by the header check must leave the source where it was, so that a
            // caller can try the next one.
            EXPECT_EQ(source.Position(), static_cast<int64_t>(member.dataOffset)) << password;
        } catch (const EInflateError&) {
        }
        // The other outcomes have moved the source and may have written garbage, so both streams
        // are reset before the next password.
        source.SetPosition(static_cast<int64_t>(member.dataOffset));
        dest.Clear();
    }
    settings.DecryptPassword = "secret";
    // The right password comes last, on the same source, destination and settings, to show that
    // the failed tries left nothing behind.
    EXPECT_EQ(Inflate(&source, &dest, &settings), member.crc);
}

// The fast path must not change what a caller sees: the same reads, seeks,
// writes, progress reports, outcome and source position as the step-by-step
// path, on good streams, damaged ones, aborted runs and refused writes.
TEST(InflateFixtures, FastPathChangesNothingObservable) {
    if (!HaveFixture("inflate\\manifest.txt")) GTEST_SKIP() << "python3 was missing when the fixtures were made";
    using namespace inflate_trace;
    struct TStreamCase {
        std::string name;
        Bytes stream;
        bool deflate64;
    };
    std::vector<TStreamCase> streams;
    for (const TManifestLine& line : ReadManifest()) {
        // A selection of levels, because each stream runs many times below, three times for each
        // set of options.
        if (line.kind == "raw" && (line.stream.find(".l1.") != std::string::npos ||
                                   line.stream.find(".l6.") != std::string::npos ||
                                   line.stream.find(".l9.default") != std::string::npos)) {
            streams.push_back({line.stream, ReadWholeFile(InflatePath(line.stream)), false});
        }
        if (line.kind == "zip" && line.password == "-") {
            const Bytes zip = ReadWholeFile(InflatePath(line.stream));
            const TLocalMember m = FirstMember(zip);
            // Cuts the member's data out of the archive, so the decoder starts at position 0 as
            // with a raw stream.
            streams.push_back({line.stream,
                               Bytes(zip.begin() + static_cast<ptrdiff_t>(m.dataOffset),
                                     zip.begin() + static_cast<ptrdiff_t>(m.dataOffset + m.compressedSize)),
                               m.method == 9});
        }
    }
    ASSERT_GT(streams.size(), 50u);

    // Both forms of the fast path: the machine's own accumulator and the
    // 32-bit one of 32-bit processors.
    auto compare = [](const std::string& name, const Bytes& stream, const TTraceOptions& options) {
        // The path is set outside the options and stays set after a run, so Fast is put back
        // before returning; later tests would otherwise run on the path tried last.
        auto runWith = [&](TInflatePath path) {
            SetInflatePath(path);
            TTracedRun run = RunTraced(stream.data(), stream.size(), options);
            SetInflatePath(TInflatePath::Fast);
            return run;
        };
        // The step-by-step run is the reference for both fast forms.
        const TTracedRun step = runWith(TInflatePath::Step);
        std::string outcome;
        for (const TInflatePath path : {TInflatePath::Fast, TInflatePath::NarrowFast}) {
            const TTracedRun fast = runWith(path);
            const std::string what = name + (path == TInflatePath::Fast ? "" : " (32-bit accumulator)");
            EXPECT_EQ(fast.outcome, step.outcome) << what;
            EXPECT_EQ(fast.crc, step.crc) << what;
            EXPECT_TRUE(fast.output == step.output) << what;
            EXPECT_EQ(fast.sourcePosition, step.sourcePosition) << what;
            // The logs can be long, so only the first difference is shown, with up to 80
            // characters from each side. When one log is the beginning of the other, its part is
            // empty.
            if (fast.log != step.log) {
                size_t at = 0;
                while (at < fast.log.size() && at < step.log.size() && fast.log[at] == step.log[at]) ++at;
                ADD_FAILURE() << what << ": traces part at " << at << ": fast \"" << fast.log.substr(at, 80)
                              << "\" step \"" << step.log.substr(at, 80) << "\"";
            }
            outcome = fast.outcome;
        }
        return outcome;
    };

    uint32_t seed = 12345;
    // A fixed seed makes the damage the same in each run. Draws follow one another across the
    // streams, so adding or removing a stream changes the damage of those after it. The shift
    // drops the lowest bits, which repeat after short periods in a generator of this kind.
    auto random = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    int damagedFailures = 0;
    for (const TStreamCase& c : streams) {
        TTraceOptions options;
        options.deflate64 = c.deflate64;
        EXPECT_EQ(compare(c.name, c.stream, options), "ok") << c.name;

        TTraceOptions progress = options;
        progress.hook = true;
        progress.progressTotal = -1;
        compare(c.name + " with progress", c.stream, progress);
        // The copy keeps the hook and the total, so this run ends at its first progress report.
        progress.abortAtCall = 1;
        compare(c.name + " aborted", c.stream, progress);

        TTraceOptions refusing = options;
        // A stream whose output stays within 70000 bytes is not refused anything; it then repeats
        // the plain comparison.
        refusing.destLimit = 70000;
        compare(c.name + " refused writes", c.stream, refusing);

        if (c.stream.size() < 16) continue;
        compare(c.name + " cut short", Bytes(c.stream.begin(), c.stream.begin() + static_cast<ptrdiff_t>(c.stream.size() * 2 / 3)), options);
        // Up to 1, 4, 16 and 64 flipped bits: light damage lets the decoder run on for a while,
        // heavy damage tends to stop it early. A bit drawn twice is restored.
        for (int k = 0; k < 4; ++k) {
            Bytes damaged = c.stream;
            // The bit is drawn before the byte, since C++17 evaluates the right side of an
            // assignment first.
            for (int flips = 0; flips < (1 << (2 * k)); ++flips) damaged[random(static_cast<uint32_t>(damaged.size()))] ^= static_cast<uint8_t>(1u << random(8));
            if (compare(c.name + " damaged " + std::to_string(k), damaged, options) == "data") ++damagedFailures;
        }
    }
    // Shows that the damage did reach the decoder's error paths and did not just alter literals.
    EXPECT_GT(damagedFailures, 50);
}
