// The inflate decoder on hand-made bit streams: the edge cases of the design
// and every defect the decoder must reject.
#include <gtest/gtest.h>

#include <string>

#include "inflate_helpers.h"

using namespace inflate_test;

// ---------------------------------------------------------------------------
// Edge cases of the design

TEST(Inflate, FinalEmptyStoredBlockWritesNothing) {
    // 0x01 is the final flag with block type 0; LEN is 0 and NLEN its complement 0xFFFF. The
    // CRC-32 of no bytes is 0.
    const TRun run = RunInflate(Bytes{0x01, 0x00, 0x00, 0xFF, 0xFF});
    ASSERT_TRUE(run.ok) << run.cause;
    EXPECT_EQ(run.crc, 0u);
    EXPECT_TRUE(run.output.empty());
    EXPECT_EQ(run.sourcePosition, 5);
}

TEST(Inflate, NullSettingsMeanTheDefaults) {
    TMemoryStream source = MemoryOf(FixedLiterals("abc"));
    TMemoryStream dest;
    // Without settings the stream is read as plain Deflate, with no password and no progress.
    EXPECT_EQ(Inflate(&source, &dest, nullptr), Crc32Of("abc", 3));
    EXPECT_EQ(dest.AsString(), "abc");
}

TEST(Inflate, MissingStreamsArePreconditionFailures) {
    TMemoryStream stream;
    // The other argument is a valid stream in both calls, so the null one must be what is refused.
    EXPECT_THROW(Inflate(nullptr, &stream, nullptr), EAssertionFailed);
    EXPECT_THROW(Inflate(&stream, nullptr, nullptr), EAssertionFailed);
}

TEST(Inflate, StoredFixedAndDynamicBlocksFollowEachOther) {
    TBitWriter w;
    w.Header(false, 0).Stored(ToBytes("stored "));
    w.Header(false, 1);
    for (char c : std::string("fixed ")) FixedSymbol(w, static_cast<unsigned char>(c));
    // Copies the six bytes of "fixed " once more. The dynamic block after it starts in the middle
    // of a byte, as no alignment follows a fixed block.
    FixedMatch(w, 6, 6);
    FixedSymbol(w, 256);
    // Distance symbols 0 and 1 have one bit each, a complete code; the match below uses symbol 0,
    // distance 1.
    const TDynamicBlock block = LiteralAndMatchBlock({1, 1});
    block.WriteHeader(w, true);
    block.Literal(w, 'a');
    block.Match(w, 3, 1);
    block.EndOfBlock(w);
    const TRun run = RunInflate(w.Finish());
    ASSERT_TRUE(run.ok) << run.cause;
    const std::string expected = "stored fixed fixed aaaa";
    EXPECT_EQ(std::string(run.output.begin(), run.output.end()), expected);
    EXPECT_EQ(run.crc, Crc32Of(expected.data(), expected.size()));
}

TEST(Inflate, LengthCode285DependsOnTheMode) {
    // Deflate: 258 with no extra bits.
    TBitWriter w;
    w.Header(true, 1);
    FixedSymbol(w, 'x');
    // Written as bare symbols, because LengthCode picks the symbol from the length and would hide
    // which one is tested. Distance symbol 0 is distance 1, so one x becomes 1 + 258.
    FixedSymbol(w, 285);
    FixedDistanceSymbol(w, 0);
    FixedSymbol(w, 256);
    TRun run = RunInflate(w.Finish());
    ASSERT_TRUE(run.ok) << run.cause;
    EXPECT_EQ(run.output, Repeat("x", 259));

    // Deflate64: 3 plus the next 16 bits, from 3 to 65538.
    for (uint32_t extra : {0u, 1u, 255u, 1000u, 65535u}) {
        // Deflate64 reads symbol 285 with 16 extra bits even for short lengths: extra 0 is a match
        // of 3, for which FixedMatch would write symbol 257.
        TBitWriter v;
        v.Header(true, 1);
        FixedSymbol(v, 'y');
        FixedSymbol(v, 285);
        v.Bits(extra, 16);
        FixedDistanceSymbol(v, 0);
        FixedSymbol(v, 256);
        run = RunInflate(v.Finish(), true);
        ASSERT_TRUE(run.ok) << extra << ": " << run.cause;
        // The literal comes first, so extra 65535 gives 1 + 3 + 65535 = 65539 bytes.
        EXPECT_EQ(run.output, Repeat("y", 1 + 3 + extra)) << extra;
    }
}

TEST(Inflate, DistanceCodes30And31OnlyInDeflate64) {
    // The larger distance below is 49158, so the history must be longer than that; 60000 still
    // fits one stored block.
    const Bytes history = Pseudorandom(60000, 1);
    for (int symbol : {30, 31}) {
        const uint32_t base = symbol == 30 ? 32769 : 49153;
        TBitWriter w;
        w.Header(false, 0).Stored(history);
        w.Header(true, 1);
        FixedSymbol(w, 257 + 7);      // length 10
        FixedDistanceSymbol(w, symbol);
        // Both symbols take 14 extra bits. The value 5 makes the distances 32774 and 49158, which
        // shows that the extra bits are added to the base.
        w.Bits(5, 14);
        FixedSymbol(w, 256);

        const TRun deflate = RunInflate(w.Finish(), false);
        EXPECT_FALSE(deflate.ok) << symbol;
        EXPECT_EQ(deflate.cause, "decoded an invalid distance symbol: greater than 29 [DecodeData]") << symbol;
        // The bytes decoded before the bad symbol are still delivered.
        EXPECT_EQ(deflate.output, history) << symbol;

        const TRun deflate64 = RunInflate(w.Finish(), true);
        ASSERT_TRUE(deflate64.ok) << symbol << ": " << deflate64.cause;
        Bytes expected = history;
        // 60000 - 32774 = 27226 for symbol 30 and 60000 - 49158 = 10842 for symbol 31.
        const size_t from = history.size() - (base + 5);
        expected.insert(expected.end(), history.begin() + from, history.begin() + from + 10);
        EXPECT_EQ(deflate64.output, expected) << symbol;
    }
}

TEST(Inflate, OverlappingMatchesRepeatThePattern) {
    // 32 different characters, as many as the greatest distance tried, so that distance reaches
    // exactly the first one.
    const std::string seed = "0123456789abcdefghijklmnopqrstuv";
    for (uint32_t distance = 1; distance <= 32; ++distance) {
        // Lengths on both sides of 8 and 16, where a copy that moves several bytes at a time
        // changes its course, and the greatest ones.
        for (uint32_t length : {3u, 4u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 100u, 257u, 258u}) {
            TBitWriter w;
            w.Header(true, 1);
            for (char c : seed) FixedSymbol(w, static_cast<unsigned char>(c));
            FixedMatch(w, length, distance);
            FixedSymbol(w, 256);
            Bytes expected(seed.begin(), seed.end());
            // Built byte by byte, so a match longer than its distance reads bytes it has just
            // made: distance 3 and length 7 after "tuv" give "tuvtuvt".
            for (uint32_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
            const TRun run = RunInflate(w.Finish());
            ASSERT_TRUE(run.ok) << distance << "/" << length << ": " << run.cause;
            EXPECT_EQ(run.output, expected) << "distance " << distance << " length " << length;
        }
    }
}

TEST(Inflate, LargeOutputLeavesInSlidesOf32768) {
    for (bool deflate64 : {false, true}) {
        TBitWriter w;
        w.Header(true, 1);
        FixedSymbol(w, 'q');
        // In Deflate, 258 is symbol 285 without extra bits; in Deflate64 it is symbol 284 with
        // extra value 31, because 285 has another meaning there.
        for (int i = 0; i < 1000; ++i) FixedMatch(w, 258, 1, deflate64);
        FixedSymbol(w, 256);
        TMemoryStream source = MemoryOf(w.Finish());
        TRecordingStream dest;
        TInflateSettings settings;
        settings.Deflate64 = deflate64;
        const uint32_t crc = Inflate(&source, &dest, &settings);
        const Bytes expected(1 + 258 * 1000, 'q');
        EXPECT_EQ(dest.Bytes(), expected);
        EXPECT_EQ(crc, Crc32Of(expected.data(), expected.size()));
        // The checks below read the last write and the ones before it, so there must be at least
        // two.
        ASSERT_GE(dest.writes.size(), 2u);
        // Leaves out the last write, the one that may have another size.
        for (size_t i = 0; i + 1 < dest.writes.size(); ++i) EXPECT_EQ(dest.writes[i], 32768) << i;
        // The final write holds what stayed below the write point.
        const int64_t writePoint = deflate64 ? 98304 : 65536;
        // Of 258001 bytes, six slides leave 61393 for the last write in Deflate; five slides leave
        // 94161 in Deflate64. Up to 258 bytes over are allowed, as a match that starts below the
        // write point may run past it.
        EXPECT_GE(dest.writes.back(), writePoint - 32768) << deflate64;
        EXPECT_LT(dest.writes.back(), writePoint + 258) << deflate64;
    }
}

TEST(Inflate, StoredDataLeavesInSlidesOf32768) {
    const Bytes data = Pseudorandom(200000, 2);
    TBitWriter w;
    for (size_t at = 0; at < data.size(); at += 50000) {
        // Four blocks of 50000; the final flag is set at 150000, where no full step remains.
        w.Header(at + 50000 >= data.size(), 0).Stored(Bytes(data.begin() + at, data.begin() + std::min(at + 50000, data.size())));
    }
    TMemoryStream source = MemoryOf(w.Finish());
    TRecordingStream dest;
    const uint32_t crc = Inflate(&source, &dest, nullptr);
    EXPECT_EQ(dest.Bytes(), data);
    EXPECT_EQ(crc, Crc32Of(data.data(), data.size()));
    // Stored pieces never pass the write point: slides come before a piece.
    const std::vector<int32_t> expected = {32768, 32768, 32768, 32768, 32768, 200000 - 5 * 32768};
    // Five slides are 163840 bytes and the last write is 36160. The block borders at 50000, 100000
    // and 150000 do not show in the sizes.
    EXPECT_EQ(dest.writes, expected);
}

TEST(Inflate, Deflate64MatchesOf65538InARow) {
    TBitWriter w;
    w.Header(true, 1);
    FixedSymbol(w, 'z');
    FixedSymbol(w, 'w');
    // 65538 is the longest match and 65536 the greatest distance of Deflate64. The first three
    // make 196616 bytes of output, enough history for the others, which still overlap their own
    // output by two bytes. Both distances are even, so z and w keep alternating.
    for (int i = 0; i < 6; ++i) FixedMatch(w, 65538, i < 3 ? 2 : 65536, true);
    FixedSymbol(w, 256);
    const TRun run = RunInflate(w.Finish(), true);
    ASSERT_TRUE(run.ok) << run.cause;
    // The loop below indexes by the output's own size, so the size itself must be settled first.
    ASSERT_EQ(run.output.size(), 2u + 6 * 65538);
    for (size_t i = 0; i < run.output.size(); ++i)
        ASSERT_EQ(run.output[i], i % 2 == 0 ? 'z' : 'w') << i;
    EXPECT_EQ(run.crc, Crc32Of(run.output.data(), run.output.size()));
}

TEST(Inflate, DynamicBlockWithoutDistanceCodes) {
    TDynamicBlock block;
    block.literalLengths = Lengths(257, {{'a', 1}, {256, 1}});
    // One entry of length 0 is the smallest list HDIST can send. It means no distance code at all
    // and is valid as long as the block holds no match.
    block.distanceLengths = {0};
    TBitWriter w;
    block.WriteHeader(w, true);
    block.Literal(w, 'a');
    block.Literal(w, 'a');
    block.EndOfBlock(w);
    const TRun run = RunInflate(w.Finish());
    ASSERT_TRUE(run.ok) << run.cause;
    EXPECT_EQ(run.output, ToBytes("aa"));
}

TEST(Inflate, Repeat16CarriesLiteralLengthsIntoDistanceLengths) {
    // Literal/length: 'a' one bit, 256 and 257 two bits. The repeat of the
    // 2 sent for 256 gives 257, distance 0 and distance 1 their lengths;
    // distance 2 is sent as 1: a complete distance code 2, 2, 1.
    TDynamicBlock block;
    block.literalLengths = Lengths(258, {{'a', 1}, {256, 2}, {257, 2}});
    // Both lists must agree with lengthSymbols below: they give HLIT and HDIST and the codes used
    // to write the data, while lengthSymbols is what the decoder reads.
    block.distanceLengths = {2, 2, 1};
    // In order: 97 zeros, 1 for 'a', 138 zeros, 20 zeros, 2 for 256, three repeats of it, and 1
    // for distance 2. That makes 261 lengths, 258 and 3. Symbol 18 stands for 11 zeros plus its
    // extra value, symbol 16 for 3 repeats plus its own.
    block.lengthSymbols = {{18, 97 - 11}, {1, 0}, {18, 127}, {18, 158 - 138 - 11}, {2, 0}, {16, 0}, {1, 0}};
    TBitWriter w;
    block.WriteHeader(w, true);
    block.Literal(w, 'a');
    block.Match(w, 3, 1);   // distance symbols 0, 1 and 2
    block.Match(w, 3, 2);
    block.Match(w, 3, 3);
    block.EndOfBlock(w);
    const TRun run = RunInflate(w.Finish());
    ASSERT_TRUE(run.ok) << run.cause;
    // One literal and three matches of 3. A wrong length for a distance symbol would shift the
    // bits of what follows.
    EXPECT_EQ(run.output, ToBytes("aaaaaaaaaa"));
}

TEST(Inflate, HdistOf31And32OnlyInDeflate64) {
    // The 5-bit HDIST field holds the count less one, so it can carry 31 and 32.
    for (int count : {31, 32}) {
        TDynamicBlock block;
        block.literalLengths = Lengths(257, {{'a', 1}, {256, 1}});
        block.distanceLengths = std::vector<int>(static_cast<size_t>(count), 0);
        // The first and the last symbol get one bit each, which makes the code complete, so the
        // count is the single thing Deflate can object to.
        block.distanceLengths[0] = 1;
        block.distanceLengths[static_cast<size_t>(count) - 1] = 1;
        TBitWriter w;
        block.WriteHeader(w, true);
        block.Literal(w, 'a');
        block.EndOfBlock(w);
        const TRun deflate = RunInflate(w.Finish(), false);
        EXPECT_EQ(deflate.cause, "count of distance codes in dynamic block is greater than 30 [InflateDynamicBlock]")
            << count;
        const TRun deflate64 = RunInflate(w.Finish(), true);
        ASSERT_TRUE(deflate64.ok) << count << ": " << deflate64.cause;
        EXPECT_EQ(deflate64.output, ToBytes("a"));
    }
}

TEST(Inflate, SingleCodesOfOneBitAreAccepted) {
    // Only the end-of-block symbol, and a single distance code.
    TDynamicBlock block;
    // One code of one bit leaves half of the code space unused. It is accepted for literals and
    // for distances, unlike the incomplete codes among the defects below.
    block.literalLengths = Lengths(257, {{256, 1}});
    block.distanceLengths = {0, 0, 1};
    TBitWriter w;
    // The fixed block comes first so that there is some output; the dynamic block adds nothing.
    w.Header(false, 1);
    FixedSymbol(w, 'k');
    FixedSymbol(w, 256);
    block.WriteHeader(w, true);
    block.EndOfBlock(w);
    const TRun run = RunInflate(w.Finish());
    ASSERT_TRUE(run.ok) << run.cause;
    EXPECT_EQ(run.output, ToBytes("k"));

    // Here the single distance code is used: symbol 1 is distance 2, so two literals must come
    // before the match.
    const TDynamicBlock matches = LiteralAndMatchBlock({0, 1});
    TBitWriter v;
    matches.WriteHeader(v, true);
    matches.Literal(v, 'a');
    matches.Literal(v, 'a');
    matches.Match(v, 3, 2);
    matches.EndOfBlock(v);
    const TRun second = RunInflate(v.Finish());
    ASSERT_TRUE(second.ok) << second.cause;
    EXPECT_EQ(second.output, ToBytes("aaaaa"));
}

// ---------------------------------------------------------------------------
// Defects: each is an EInflateError with its cause; the destination holds
// what was decoded before.

struct TDefectCase {
    std::string name;
    Bytes stream;
    bool deflate64;
    // The text without the common prefix and the closing bracket, as RunInflate returns it; it
    // must match exactly.
    std::string cause;
    std::string output;  // expected in the destination
};

// Builds the streams by hand, most with a single defect and valid data before it, so that the
// named cause is the first thing the decoder can find wrong.
std::vector<TDefectCase> DefectCases() {
    std::vector<TDefectCase> cases;
    // Takes the bytes written so far and leaves the writer as it is, so one stream can be added
    // again for the other mode.
    auto add = [&](const std::string& name, const TBitWriter& w, bool deflate64, const std::string& cause,
                   const std::string& output = "") { cases.push_back({name, w.Finish(), deflate64, cause, output}); };
    // Writes the header alone; a case that needs data after it goes on with the returned writer.
    auto block = [](const TDynamicBlock& b, bool final = true) {
        TBitWriter w;
        b.WriteHeader(w, final);
        return w;
    };

    {
        TBitWriter w;
        w.Header(true, 3);
        add("block type 3", w, false, "starting new block, but invalid block type [Inflate]");
    }
    {
        TBitWriter w;
        w.Header(false, 1);
        // The literal shows that output of earlier blocks still reaches the destination when a
        // later block header is bad.
        FixedSymbol(w, 'p');
        FixedSymbol(w, 256);
        w.Header(true, 3);
        add("block type 3 after a block", w, false, "starting new block, but invalid block type [Inflate]", "p");
    }
    {
        TBitWriter w;
        // The complement of 5 would be 0xFFFA.
        w.Header(true, 0).Align().Bits(5, 16).Bits(5, 16);
        add("stored NLEN equal to LEN", w, false,
            "invalid stored block (length and NOT length do not match) [InflateStoredBlock]");
    }
    // The field holds the count less 257, so 30 and 31 mean 287 and 288 codes. The limit of 286 is
    // the same in both modes.
    for (uint32_t hlit : {30u, 31u}) {
        TBitWriter w;
        // The zeros at the end keep the decoder from running out of data before it judges the
        // count.
        w.Header(true, 2).Bits(hlit, 5).Bits(0, 5).Bits(0, 4).Bits(0, 32);
        add("HLIT " + std::to_string(257 + hlit), w, false,
            "count of literal codes in dynamic block is greater than 286 [InflateDynamicBlock]");
        add("HLIT " + std::to_string(257 + hlit) + " Deflate64", w, true,
            "count of literal codes in dynamic block is greater than 286 [InflateDynamicBlock]");
    }
    {
        TBitWriter w;
        // HCLEN 0 sends four lengths of 3 bits, the 12 zeros. A code without any symbol passes the
        // check of its lengths and fails when the first length is decoded from the 16 bits after
        // it.
        w.Header(true, 2).Bits(0, 5).Bits(0, 5).Bits(0, 4).Bits(0, 12).Bits(0, 16);
        add("all code-length code lengths 0", w, false, "decoded a symbol not between 0 and 18 {ReadLitDistCodeLengths}");
    }
    {
        TDynamicBlock b = LiteralAndMatchBlock({1, 1});
        // Two codes of one bit fill the code space; here there are 19.
        b.codeLengthLengths = std::vector<int>(19, 1);
        add("code-length code over-subscribed", block(b), false,
            "code-length code lengths over-subscribe the code space [InflateDynamicBlock]");
    }
    {
        TDynamicBlock b = LiteralAndMatchBlock({1, 1});
        // Sixteen codes of five bits take 16 of 32 places, so half of the space is unused.
        b.codeLengthLengths = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0, 0, 0};
        add("code-length code incomplete", block(b), false,
            "code-length code lengths leave codes unused [InflateDynamicBlock]");
        // A single one-bit code is refused here, although the literal/length and distance codes
        // may have one.
        b.codeLengthLengths = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        add("code-length code of one code", block(b), false,
            "code-length code lengths leave codes unused [InflateDynamicBlock]");
    }
    {
        TDynamicBlock b;
        // Three codes of one bit, where two fill the space.
        b.literalLengths = Lengths(257, {{'a', 1}, {'b', 1}, {256, 1}});
        b.distanceLengths = {1, 1};
        add("literal/length code over-subscribed", block(b), false,
            "literal/length code lengths over-subscribe the code space [InflateDynamicBlock]");
        // Two codes of two bits take half of the space.
        b.literalLengths = Lengths(257, {{'a', 2}, {256, 2}});
        add("literal/length code incomplete", block(b), false,
            "literal/length code lengths leave codes unused [InflateDynamicBlock]");
        // The exception for a single code holds for one bit; a single code of two bits is
        // incomplete.
        b.literalLengths = Lengths(257, {{256, 2}});
        add("literal/length code of one two-bit code", block(b), false,
            "literal/length code lengths leave codes unused [InflateDynamicBlock]");
    }
    {
        TDynamicBlock b = LiteralAndMatchBlock({1, 1, 1});
        add("distance code over-subscribed", block(b), false,
            "distance code lengths over-subscribe the code space [InflateDynamicBlock]");
        b.distanceLengths = {2};
        add("distance code of one two-bit code", block(b), false,
            "distance code lengths leave codes unused [InflateDynamicBlock]");
        // Three codes of two bits take three quarters of the space. This one runs as Deflate64,
        // where the same rule applies.
        b.distanceLengths = {2, 2, 0, 2};
        add("distance code incomplete", block(b), true, "distance code lengths leave codes unused [InflateDynamicBlock]");
    }
    {
        TDynamicBlock b = LiteralAndMatchBlock({1, 1});
        // Symbol 16 repeats the length before it, and at the start there is none.
        b.lengthSymbols = {{16, 0}};
        add("repeat 16 first", block(b), false, "code length repeat without a previous code length {ReadLitDistCodeLengths}");
        const std::string past = "code length repeat runs past the count of literal and distance codes {ReadLitDistCodeLengths}";
        // 258 + 2 = 260 lengths: 255 zeros, a one, then repeats that overshoot.
        b.lengthSymbols = {{18, 127}, {18, 106}, {1, 0}, {16, 3}};
        // Extra value 3 means 6 repeats: 256 lengths become 262, two more than the 260 announced.
        add("repeat 16 past the count", block(b), false, past);
        // Symbol 17 with extra 7 is 10 zeros, which makes 266.
        b.lengthSymbols = {{18, 127}, {18, 106}, {1, 0}, {17, 7}};
        add("repeat 17 past the count", block(b), false, past);
        // Twice 138 zeros is 276. The first run fits, the second does not.
        b.lengthSymbols = {{18, 127}, {18, 127}};
        add("repeat 18 past the count", block(b), false, past);
    }
    {
        TDynamicBlock b;
        // With no literal/length code, not even for the end of the block, the header is accepted
        // and the first symbol of the data fails.
        b.literalLengths = std::vector<int>(257, 0);
        b.distanceLengths = {1, 1};
        TBitWriter w = block(b);
        // Gives the decoder bits to look up, so the cause is the missing code and not the end of
        // the data.
        w.Bits(0, 16);
        add("no literal/length code", w, false, "decoded an invalid length symbol: greater than 285 [DecodeData]");
    }
    // The fixed code assigns 8-bit codes to 286 and 287, so they can be read but mean no length.
    for (int symbol : {286, 287}) {
        TBitWriter w;
        w.Header(true, 1);
        FixedSymbol(w, 'r');
        FixedSymbol(w, symbol);
        FixedDistanceSymbol(w, 0);
        add("fixed length symbol " + std::to_string(symbol), w, false,
            "decoded an invalid length symbol: greater than 285 [DecodeData]", "r");
        add("fixed length symbol " + std::to_string(symbol) + " Deflate64", w, true,
            "decoded an invalid length symbol: greater than 285 [DecodeData]", "r");
    }
    {
        // A single one-bit distance code: its other bit pattern has no code.
        const TDynamicBlock b = LiteralAndMatchBlock({1});
        TBitWriter w = block(b);
        b.Literal(w, 'a');
        // The length symbol is written through Literal, because Match would add a valid distance
        // code after it.
        b.Literal(w, 257);
        // The one code is 0, so a 1 bit matches nothing.
        w.Bits(1, 1);
        w.Bits(0, 16);
        add("unassigned distance entry", w, false, "decoded an invalid distance symbol: greater than 29 [DecodeData]", "a");
        // The cause names the greatest symbol of the mode, 29 or 31, though the bits had no symbol
        // at all.
        add("unassigned distance entry Deflate64", w, true,
            "decoded an invalid distance symbol: greater than 31 [DecodeData]", "a");
    }
    {
        // The same list of lengths that is valid in a block without matches; here a match follows.
        const TDynamicBlock b = LiteralAndMatchBlock({0});
        TBitWriter w = block(b);
        b.Literal(w, 'a');
        b.Literal(w, 257);
        w.Bits(0, 16);
        add("match without distance codes", w, false, "decoded an invalid distance symbol: greater than 29 [DecodeData]",
            "a");
        add("match without distance codes Deflate64", w, true,
            "decoded an invalid distance symbol: greater than 31 [DecodeData]", "a");
    }
    {
        const std::string tooFar = "distance is greater than the count of bytes produced so far [DecodeData]";
        TBitWriter w;
        w.Header(true, 1);
        // The smallest distance already reaches too far when nothing has been written.
        FixedMatch(w, 3, 1);
        add("match before any output", w, false, tooFar);
        TBitWriter v;
        v.Header(true, 1);
        FixedSymbol(v, 'a');
        FixedSymbol(v, 'b');
        // Distance 3 after two bytes is too far by one, the closest miss possible.
        FixedMatch(v, 3, 3);
        add("distance beyond the output", v, false, tooFar, "ab");
        add("distance beyond the output Deflate64", v, true, tooFar, "ab");
        TBitWriter u;
        u.Header(false, 0).Stored(Bytes(40000, 's'));
        u.Header(true, 1);
        // Again one byte too far, now with a distance that Deflate cannot express. The history
        // comes from an earlier block, so the count must run across blocks.
        FixedMatch(u, 3, 40001, true);
        add("Deflate64 distance beyond 40000 bytes", u, true, tooFar, std::string(40000, 's'));
    }
    {
        // Cut short: the destination keeps what was decoded.
        TBitWriter w;
        // Written field by field, because Stored would take LEN from the 50 bytes given and so
        // produce a valid block.
        w.Header(true, 0).Align().Bits(100, 16).Bits(~100u & 0xFFFF, 16).Raw(Bytes(50, 'c'));
        TBitWriter v;
        v.Header(false, 1);
        FixedSymbol(v, 'o');
        FixedSymbol(v, 'k');
        FixedSymbol(v, 256);
        v.Header(true, 0).Align().Bits(100, 16).Bits(~100u & 0xFFFF, 16).Raw(Bytes(50, 'c'));
        // The expected output is what came before the stored block; the 50 bytes that are present
        // are not delivered.
        add("stored data cut short", v, false, "no more compressed data in stream [TInBitStream.ReadBuffer]", "ok");
        add("stored data cut short alone", w, false, "no more compressed data in stream [TInBitStream.ReadBuffer]");
        // Exactly 8 bytes: a non-final stored block uses them all, and the
        // next block header finds no data.
        TBitWriter u;
        // One byte for the header bits, four for LEN and NLEN and three of data make the 8 bytes.
        u.Header(false, 0).Stored(ToBytes("end"));
        add("no block after a non-final block", u, false, "no more compressed data in stream [TInBitStream.ReadBit]",
            "end");
        // Exactly 4 bytes: two fixed blocks (10 and 18 bits), a dynamic block
        // header (3 bits), one bit of HLIT.
        TBitWriter t;
        t.Header(false, 1);
        FixedSymbol(t, 256);
        t.Header(false, 1);
        FixedSymbol(t, 'm');
        FixedSymbol(t, 256);
        // 10 + 18 + 3 + 1 = 32 bits. HLIT needs five bits and finds one.
        t.Header(true, 2).Bits(1, 1);
        add("dynamic header cut short", t, false, "no more compressed data in stream [TInBitStream.ReadBits]", "m");
        // Exactly 4 bytes: three 9-bit literals; the end-of-block code runs
        // past the data.
        TBitWriter s;
        s.Header(true, 1);
        // Symbols from 144 to 255 have 9-bit codes, so 3 + 27 = 30 bits are used and two zero bits
        // are left. The end-of-block code is seven zeros, so zeros supplied past the end would
        // complete it; the error must come when those bits are consumed.
        FixedSymbol(s, 200);
        FixedSymbol(s, 201);
        FixedSymbol(s, 202);
        add("fixed block cut short", s, false, "no more compressed data in stream [TInBitStream.DiscardBits]",
            "\xC8\xC9\xCA");
    }
    return cases;
}

TEST(Inflate, DefectsAreInflateErrors) {
    for (const TDefectCase& c : DefectCases()) {
        const TRun run = RunInflate(c.stream, c.deflate64);
        EXPECT_FALSE(run.ok) << c.name;
        // The whole cause is compared, because several defects would fail in some way even if the
        // check meant for them were gone.
        EXPECT_EQ(run.cause, c.cause) << c.name;
        EXPECT_EQ(std::string(run.output.begin(), run.output.end()), c.output) << c.name;
        // A failed run may not leave the source past its end, even when the decoder has looked at
        // bits beyond the data.
        EXPECT_LE(run.sourcePosition, static_cast<int64_t>(c.stream.size())) << c.name;
    }
}

TEST(Inflate, CutShortStreamsNeedTheExactLengths) {
    // The cases above that rely on a source length that is a multiple of 4.
    for (const TDefectCase& c : DefectCases()) {
        // The cases are found by name, so a name changed in DefectCases must be changed here too.
        if (c.name == "no block after a non-final block") {
            EXPECT_EQ(c.stream.size(), 8u);
        }
        if (c.name == "dynamic header cut short" || c.name == "fixed block cut short") {
            // With another length the data would end inside a word, and the failure could come
            // from a different read with a different cause.
            EXPECT_EQ(c.stream.size(), 4u) << c.name;
        }
    }
}
