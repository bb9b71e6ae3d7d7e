// TLegacyDecoder as member extraction uses it: which methods it takes, the
// pieces the target receives, progress and abort, data or archive that end
// early, and encrypted members.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "archive/format/archive_errors.h"
#include "archive/decrypt/decrypt.h"
#include "legacy_decode.h"
#include "support/legacy_encoders.h"
#include "support/zip_builder.h"

namespace {

// Packs sample text with the test encoders, decodes it with the legacy decoder and compares the
// output and its CRC with the original. Tests that need only the output go through RunLegacy;
// those that check the returned CRC, the source position or a target of their own build the source
// and TLegacyDecoder and call SetUpLegacy before DecodeLegacy. MembersOf gives one text in several
// packed forms, so abort, early end and encryption are checked alike for each expander.
// ShrunkZeros writes codes directly, which yields over 16 MB of output from a small input.
struct PackedMember {
    const char* name;
    uint8_t method;
    uint16_t flags;
    Bytes packed;
};

// One member per expander, all of the same text.
std::vector<PackedMember> MembersOf(const Bytes& plain) {
    // The flags must describe the options given to Implode, because the decoder learns them from
    // nowhere else: the first option, the 8 KiB window, is flag value 2 and the second, the third
    // tree, is 4, hence 6 for both. Reduce with factor 2 is method 3, one more than the factor.
    return {
        {"shrunk", 1, 0, Shrink(plain)},
        {"reduced, factor 2", 3, 0, Reduce(plain, 2)},
        {"imploded, 4 KiB, two trees", 6, 0, Implode(plain, {false, false, false})},
        {"imploded, 8 KiB, three trees", 6, 6, Implode(plain, {true, true, false})},
    };
}

// Records the size of every write it takes.
class TRecordingStream : public TMemoryStream {
public:
    // The count is recorded before the base class stores the bytes, so writes lists the requested
    // sizes in call order, even for a write that stores less.
    int32_t Write(const void* buffer, int32_t count) override {
        writes.push_back(count);
        return TMemoryStream::Write(buffer, count);
    }
    std::vector<int32_t> writes;
};

// Zeros coded the way a shrink encoder codes them: a 0, then each code the
// entry about to be made, one zero longer than the one before.
Bytes ShrunkZeros(uint32_t size) {
    // Size must be at least 1, since the first 0 is written without a check. For size 5 the codes
    // are 0 (one zero), 257 (two zeros) and 257 again for the two that are left.
    LegacyBitWriter out;
    int codeSize = 9;
    auto put = [&](uint32_t code) {
        // A code that does not fit is preceded by the pair 256, 1, both still in the old width.
        // Before 512, for instance, the pair goes out in 9 bits and 512 itself in 10.
        while (code >= (1u << codeSize)) {
            out.Put(256, codeSize);
            out.Put(1, codeSize);
            ++codeSize;
        }
        out.Put(code, codeSize);
    };
    put(0);
    uint32_t done = 1;
    for (uint32_t next = 257; done < size; ++next) {
        const uint32_t length = next - 255;  // zeros that code next stands for
        const uint32_t left = size - done;
        if (left < length) {
            // Fewer zeros are left than the next code stands for, so an earlier code of exactly
            // that length ends the data: 257 for two, 258 for three. A single zero has no table
            // entry and is written as the byte 0.
            put(left == 1 ? 0 : 257 + (left - 2));
            break;
        }
        put(next);
        done += length;
    }
    return out.Finish();
}

// The size test must come first, as std::equal would otherwise read past the end of whole. An
// empty part counts as a prefix, so callers that expect output check the size as well.
bool IsPrefix(const Bytes& part, const Bytes& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

}  // namespace

TEST(LegacyDecoder, OtherMethodsAreRejected) {
    // 0 and 7 lie directly outside the accepted range of 1 to 6. The empty target shows that the
    // method is refused before any output.
    for (uint8_t method : {0, 7, 8, 9, 12, 255}) {
        SCOPED_TRACE(static_cast<int>(method));
        TMemoryStream target;
        EXPECT_THROW(RunLegacy(Bytes(100, 0x55), method, 100, 0, target), EZipInvalidMethod);
        EXPECT_EQ(target.Size(), 0);
    }
}

TEST(LegacyDecoder, TargetReceivesOutputPieces) {
    const Bytes plain = LegacySampleText(100000, 5);
    struct Case {
        const char* name;
        uint8_t method;
        uint16_t flags;
        Bytes packed;
        int32_t piece;
    };
    const Case cases[] = {
        // Shrunk output goes straight to the target in output-buffer pieces.
        {"shrunk", 1, 0, Shrink(plain), 32768},
        // The others leave through the window, chunk by chunk.
        {"reduced", 5, 0, Reduce(plain, 4), 8192},
        {"imploded", 6, 2, Implode(plain, {true, false, false}), 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream source;
        LoadStream(source, c.packed);
        TRecordingStream target;
        TLegacyDecoder decoder(source, nullptr, target);
        SetUpLegacy(decoder, c.method, static_cast<uint32_t>(c.packed.size()), static_cast<uint32_t>(plain.size()),
                    c.flags);
        EXPECT_EQ(decoder.DecodeLegacy(), Crc32Of(plain.data(), plain.size()));
        EXPECT_TRUE(target.Bytes() == plain);
        // 100000 bytes make 3 pieces of 32768 or 12 of 8192, and either way 1696 bytes remain for
        // the last write. The plain size must not be a multiple of the piece, or a write of 0
        // bytes would be expected here.
        std::vector<int32_t> expected(plain.size() / static_cast<size_t>(c.piece), c.piece);
        expected.push_back(static_cast<int32_t>(plain.size() % static_cast<size_t>(c.piece)));
        EXPECT_EQ(target.writes, expected);
    }
}

TEST(LegacyDecoder, ReportsPercentages) {
    const Bytes text = LegacySampleText(100000, 6);
    std::vector<int> oneToHundred;
    for (int p = 1; p <= 100; ++p) oneToHundred.push_back(p);
    // Above 16384000 bytes sent and size are taken in units of 256 (rounded),
    // which gives 50 after 256 pieces here, where plain division gives 49.
    const uint32_t scaledSize = 16777316;
    // 8388608 bytes are 32768 units, and the size rounds to 65536 units, which gives exactly 50.
    // Undivided, 838860800 / 16777316 is just under 50 and is cut to 49.
    const int64_t sentAfter256Pieces = 256 * 32768;
    struct Case {
        const char* name;
        Bytes packed;
        uint32_t size;
        std::vector<int> expected;
    };
    // The callback is expected only when the percentage changes: the large member has 513 pieces
    // but 100 reports. For 100000 bytes the pieces end at 32768, 65536, 98304 and 100000. With
    // size 0 the value never leaves its initial 0, so nothing is reported.
    const Case cases[] = {
        {"every output piece", Shrink(text), 100000, {32, 65, 98, 100}},
        {"size 0 stays at 0", Shrink(text), 0, {}},
        {"scaled above 16384000", ShrunkZeros(scaledSize), scaledSize, oneToHundred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream target;
        std::vector<int> reported;
        int atHalf = -1;
        RunLegacy(c.packed, 1, c.size, 0, target, [&](uint8_t percent, bool&) {
            reported.push_back(percent);
            // This works because shrunk output is in the target before the report. After 255
            // pieces the value is still 49, so the step to 50 falls on this piece; with plain
            // division there would be no report here and atHalf would stay -1.
            if (target.Size() == sentAfter256Pieces) atHalf = percent;
        });
        EXPECT_EQ(reported, c.expected);
        if (c.size == scaledSize) {
            EXPECT_EQ(atHalf, 50);
        }
    }
}

TEST(LegacyDecoder, AbortKeepsTheOutputSoFar) {
    const Bytes plain = LegacySampleText(100000, 7);
    for (const PackedMember& m : MembersOf(plain)) {
        SCOPED_TRACE(m.name);
        TMemoryStream target;
        int64_t sentAtAbort = -1;
        // The first report already asks for the abort, so decoding ends long before the end of the
        // text. The exception must leave DecodeLegacy, yet what was decoded by then has to be in
        // the target.
        EXPECT_THROW(RunLegacy(m.packed, m.method, static_cast<uint32_t>(plain.size()), m.flags, target,
                               [&](uint8_t, bool& abort) {
                                   sentAtAbort = target.Size();
                                   abort = true;
                               }),
                     EUserAbort);
        EXPECT_GT(target.Size(), 0);
        EXPECT_TRUE(IsPrefix(target.Bytes(), plain));
        // Shrunk output reaches the target at once; the window holds the rest
        // until it goes.
        if (m.method == 1) {
            EXPECT_EQ(target.Size(), sentAtAbort);
        }
    }
}

TEST(LegacyDecoder, CompressedDataThatEndsEarlyStops) {
    const Bytes plain = LegacySampleText(30000, 8);
    for (const PackedMember& m : MembersOf(plain)) {
        SCOPED_TRACE(m.name);
        TMemoryStream source;
        LoadStream(source, m.packed);
        TMemoryStream target;
        TLegacyDecoder decoder(source, nullptr, target);
        // Only the declared compressed size is halved; the source still holds the whole member.
        // The decoder therefore has to stop by its own count, and the position check below shows
        // that it reads nothing beyond, where the next member would start.
        SetUpLegacy(decoder, m.method, static_cast<uint32_t>(m.packed.size() / 2), static_cast<uint32_t>(plain.size()),
                    m.flags);
        const uint32_t crc = decoder.DecodeLegacy();
        EXPECT_NE(crc, Crc32Of(plain.data(), plain.size()));
        // There is no exception in this case: the CRC returned covers just the bytes written, and
        // the caller notices the loss by comparing it with the stored one.
        EXPECT_EQ(crc, Crc32Of(target.Memory(), target.Bytes().size()));
        EXPECT_LT(target.Size(), static_cast<int64_t>(plain.size()));
        EXPECT_TRUE(IsPrefix(target.Bytes(), plain));
        EXPECT_EQ(source.Position(), static_cast<int64_t>(m.packed.size() / 2));
    }
}

TEST(LegacyDecoder, ArchiveThatEndsEarlyIsAReadError) {
    const Bytes plain = LegacySampleText(30000, 8);
    for (const PackedMember& m : MembersOf(plain)) {
        SCOPED_TRACE(m.name);
        TMemoryStream source;
        // The reverse of the test before: the declared size is right but the stream stops after
        // 5000 bytes. Each packed form must be longer than that, or the iterator range would be
        // invalid.
        LoadStream(source, Bytes(m.packed.begin(), m.packed.begin() + 5000));
        TMemoryStream target;
        TLegacyDecoder decoder(source, nullptr, target);
        SetUpLegacy(decoder, m.method, static_cast<uint32_t>(m.packed.size()), static_cast<uint32_t>(plain.size()),
                    m.flags);
        EXPECT_THROW(decoder.DecodeLegacy(), EArchiveReadError);
        // What the 5000 bytes held still reaches the target.
        EXPECT_GT(target.Size(), 5000);
        EXPECT_TRUE(IsPrefix(target.Bytes(), plain));
    }
}

TEST(LegacyDecoder, EncryptedMembers) {
    const Bytes plain = LegacySampleText(30000, 9);
    const uint32_t crc = Crc32Of(plain.data(), plain.size());
    for (const PackedMember& m : MembersOf(plain)) {
        SCOPED_TRACE(m.name);
        const Bytes encrypted = EncryptTraditional(m.packed, "secret", crc);
        for (const std::string password : {"secret", "wrong"}) {
            SCOPED_TRACE(password);
            TMemoryStream source;
            LoadStream(source, encrypted);
            TMemoryStream target;
            // The CRC of the plain text goes to both the encryption and the decryption, since the
            // password check depends on it. The decoder holds a pointer to crypto, so crypto is
            // declared first and outlives it; both read from the same source.
            TZipCryptoDecoder crypto(password, source, crc);
            TLegacyDecoder decoder(source, &crypto, target);
            // The compressed size is that of the encrypted data, encryption header included. With
            // m.packed.size() the decoder would stop short of the last packed bytes.
            SetUpLegacy(decoder, m.method, static_cast<uint32_t>(encrypted.size()),
                        static_cast<uint32_t>(plain.size()), m.flags);
            if (password == "secret") {
                EXPECT_EQ(decoder.DecodeLegacy(), crc);
                EXPECT_TRUE(target.Bytes() == plain);
                EXPECT_EQ(source.Position(), static_cast<int64_t>(encrypted.size()));
            } else {
                // The password is checked before anything is decoded, so the target has to stay
                // empty.
                EXPECT_THROW(decoder.DecodeLegacy(), EZipInvalidPassword);
                EXPECT_EQ(target.Size(), 0);
            }
        }
    }
}
