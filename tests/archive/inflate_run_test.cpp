// Inflate and its surroundings: where the source stands afterwards, the
// encryption header and passwords, progress reports and aborts, and writes
// the destination refuses.
#include <gtest/gtest.h>

#include <string>

#include "archive/format/archive_errors.h"
#include "inflate_helpers.h"
#include "support/zip_builder.h"

using namespace inflate_test;

// ---------------------------------------------------------------------------
// Repositioning of the source

TEST(InflateRun, SourceStandsJustPastTheDataAfterSuccess) {
    // Streams of every length modulo 4, alone and followed by other bytes,
    // and long enough to need several refills.
    std::vector<Bytes> streams;
    // n + 2 literals of 8 bits, 3 header bits and 7 bits for the end of the block make n + 4
    // bytes: lengths 4 to 11, each remainder modulo 4 twice.
    for (size_t n = 0; n < 8; ++n) streams.push_back(FixedLiterals(std::string(n + 1, 'v') + "x"));
    {
        // Two blocks, because the 16-bit LEN of a stored block cannot hold 70001. With 5 header
        // bytes each they make 70011 bytes.
        TBitWriter w;
        const Bytes data = Pseudorandom(70001, 3);
        w.Header(false, 0).Stored(Bytes(data.begin(), data.begin() + 30000));
        w.Header(true, 0).Stored(Bytes(data.begin() + 30000, data.end()));
        streams.push_back(w.Finish());
    }
    for (const Bytes& stream : streams) {
        // 0 to 5 bytes cover the places within a 4-byte word where the data can end; 20000 is more
        // than one refill of 16384, so whole buffers may have been read ahead.
        for (size_t trailing : {0u, 1u, 2u, 3u, 4u, 5u, 20000u}) {
            Bytes withTrailing = stream;
            withTrailing.insert(withTrailing.end(), trailing, 0xEE);
            const TRun run = RunInflate(withTrailing);
            ASSERT_TRUE(run.ok) << stream.size() << "+" << trailing << ": " << run.cause;
            EXPECT_EQ(run.sourcePosition, static_cast<int64_t>(stream.size())) << stream.size() << "+" << trailing;
        }
    }
}

TEST(InflateRun, SourceStandsJustPastTheLastByteUsedAfterFailure) {
    struct Case {
        std::string name;
        Bytes stream;
        // Where the source must stand: just past the last byte of which a bit was used.
        int64_t position;
    };
    std::vector<Case> cases;
    {
        TBitWriter w;
        // Three bits are used, all in the first byte, so the expected position is 1 although nine
        // more bytes are there.
        w.Header(true, 3);
        Bytes s = w.Finish();
        s.insert(s.end(), 9, 0xAB);
        cases.push_back({"block type 3", s, 1});
    }
    {
        TBitWriter w;
        w.Header(false, 0).Stored(Pseudorandom(20000, 4));
        // LEN and NLEN are both 7, so they are no complements. The four bytes count as used: 20005
        // for the first block and 5 here give 20010.
        w.Header(true, 0).Align().Bits(7, 16).Bits(7, 16);
        Bytes s = w.Finish();
        // Measured before the padding, which lets the decoder read ahead well past the defect.
        const int64_t used = static_cast<int64_t>(s.size());
        s.insert(s.end(), 30000, 0xCD);
        cases.push_back({"bad stored header after 20000 bytes", s, used});
    }
    {
        TBitWriter w;
        w.Header(true, 1);
        for (int i = 0; i < 3000; ++i) FixedSymbol(w, 'a' + i % 20);
        FixedMatch(w, 3, 1);
        // Counted before the bad symbol is written: 3 header bits, 3000 * 8 for the literals and 7
        // + 5 for the match are 24015 bits, which end in byte 3002.
        const size_t bits = w.BitCount();
        FixedSymbol(w, 286);
        Bytes s = w.Finish();
        s.insert(s.end(), 100, 0);
        // The bad symbol's bits are not consumed: the last byte used holds
        // the match's last bit.
        cases.push_back({"bad symbol after 3000 literals", s, static_cast<int64_t>((bits + 7) / 8)});
    }
    for (const Case& c : cases) {
        const TRun run = RunInflate(c.stream);
        EXPECT_FALSE(run.ok) << c.name;
        EXPECT_EQ(run.sourcePosition, c.position) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Passwords

TEST(InflateRun, WrongThenRightPasswordOnTheSameSource) {
    // Random bytes make a copy from the wrong place show up. The stored block supplies the history
    // that the match in the second block reaches back into.
    const Bytes plain = Pseudorandom(50000, 5);
    TBitWriter w;
    w.Header(false, 0).Stored(plain);
    w.Header(true, 1);
    FixedMatch(w, 258, 30000);
    FixedSymbol(w, 256);
    const Bytes raw = w.Finish();
    Bytes expected = plain;
    // The match starts 30000 bytes back from 50000, at 20000, and takes 258 bytes.
    expected.insert(expected.end(), plain.begin() + 20000, plain.begin() + 20258);
    // The check value comes from the plain output, not from the compressed bytes; the encryption
    // header and the final result are both compared with it.
    const uint32_t check = Crc32Of(expected.data(), expected.size());
    Bytes encrypted = EncryptTraditional(raw, "right", check);
    encrypted.insert(encrypted.end(), 777, 0x55);   // what follows the member

    TMemoryStream source = MemoryOf(encrypted);
    source.SetPosition(0);
    TInflateSettings settings;
    settings.HeaderCheck = check;
    settings.DecryptPassword = "wrong";
    TMemoryStream dest;
    try {
        Inflate(&source, &dest, &settings);
        // FAIL leaves the test, so the lines below can rely on a refused password.
        FAIL() << "the wrong password passed the header check";
    } catch (const EInflatePasswordError& e) {
        EXPECT_EQ(std::string(e.what()), "Inflate: stream is encrypted but passphrase is wrong");
    }
    // The refusal comes before any output and puts the source back, so the second try needs
    // neither a seek nor a new destination.
    EXPECT_EQ(dest.Size(), 0);
    EXPECT_EQ(source.Position(), 0);

    settings.DecryptPassword = "right";
    EXPECT_EQ(Inflate(&source, &dest, &settings), check);
    EXPECT_EQ(dest.Bytes(), expected);
    // The 12-byte encryption header counts as used, the 777 bytes after the member do not.
    EXPECT_EQ(source.Position(), static_cast<int64_t>(12 + raw.size()));
}

TEST(InflateRun, HeaderThatCannotBeReadPassesTheReadError) {
    // Five bytes are fewer than the 12 of the encryption header. The stream's own EReadError must
    // come through, not an error about the data or the password.
    TMemoryStream source = MemoryOf(Bytes(5, 1));
    TMemoryStream dest;
    TInflateSettings settings;
    settings.DecryptPassword = "pw";
    EXPECT_THROW(Inflate(&source, &dest, &settings), EReadError);
}

// ---------------------------------------------------------------------------
// Progress and destinations

TEST(InflateRun, ProgressOncePerRefill) {
    const Bytes data = Pseudorandom(40000, 6);
    TBitWriter w;
    w.Header(true, 0).Stored(data);
    const Bytes stream = w.Finish();  // 40005 bytes
    TMemoryStream source = MemoryOf(stream);
    TMemoryStream dest;
    std::vector<int> reports;
    TInflateSettings settings;
    // -1 takes the total from the source itself, here 40005 bytes.
    settings.ProgressTotal = -1;
    settings.OnReadProgress = [&](int percent) { reports.push_back(percent); };
    EXPECT_EQ(Inflate(&source, &dest, &settings), Crc32Of(data.data(), data.size()));
    // The refills end at 16384, 32768 and 40005 bytes. 16384 of 40005 is 40.95 percent and is
    // reported as 41, so percentages are rounded, not cut off.
    EXPECT_EQ(reports, (std::vector<int>{41, 82, 100}));

    // A total below what is read is clamped to 100.
    source.SetPosition(0);
    reports.clear();
    // 16384 of 20000 is 82 percent; the next two refills would give more than 100. The destination
    // is not reset, because only the reports matter here.
    settings.ProgressTotal = 20000;
    Inflate(&source, &dest, &settings);
    EXPECT_EQ(reports, (std::vector<int>{82, 100, 100}));

    // No hook calls without a total.
    source.SetPosition(0);
    reports.clear();
    settings.ProgressTotal = 0;
    Inflate(&source, &dest, &settings);
    EXPECT_TRUE(reports.empty());
}

TEST(InflateRun, AbortFromTheHookReturnsZero) {
    const Bytes data = Pseudorandom(100000, 7);
    TBitWriter w;
    w.Header(false, 0).Stored(Bytes(data.begin(), data.begin() + 60000));
    w.Header(true, 0).Stored(Bytes(data.begin() + 60000, data.end()));
    TMemoryStream source = MemoryOf(w.Finish());
    TMemoryStream dest;
    TInflateSettings settings;
    settings.ProgressTotal = -1;
    int calls = 0;
    settings.OnReadProgress = [&](int) {
        // EAbortProgress is how a hook asks to stop. It does not reach the caller: Inflate catches
        // it and returns 0.
        if (++calls == 3) throw EAbortProgress();
    };
    EXPECT_EQ(Inflate(&source, &dest, &settings), 0u);
    // No report follows the abort. The source position expected below is 32768, the end of the
    // second refill.
    EXPECT_EQ(calls, 3);
    // Two refills of 16384 bytes gave 32768 - 5 bytes of the first block;
    // whole pieces of 16384 reached the destination.
    EXPECT_EQ(dest.Bytes(), Bytes(data.begin(), data.begin() + 16384));
    // The third refill's bytes are given back; the bytes of the second piece
    // read before it count as used.
    EXPECT_EQ(source.Position(), 5 + 16384 + 16379);
}

TEST(InflateRun, RefusedWriteIsTheDestinationsError) {
    TBitWriter w;
    w.Header(true, 1);
    FixedSymbol(w, 'q');
    // The output would be 258001 bytes, far past the limit, so a write is refused while the
    // decoder still has input.
    for (int i = 0; i < 1000; ++i) FixedMatch(w, 258, 1);
    FixedSymbol(w, 256);
    TMemoryStream source = MemoryOf(w.Finish());
    TLimitedStream dest(40000);
    // The destination's exception arrives as it was thrown and is not turned into an
    // EInflateError, which would blame the data.
    EXPECT_THROW(Inflate(&source, &dest, nullptr), EWriteError);
    // The limit is no multiple of 32768, so the stream took the first part of the write it
    // refused.
    EXPECT_EQ(dest.Size(), 40000);
    EXPECT_EQ(dest.Bytes(), Bytes(40000, 'q'));
}
