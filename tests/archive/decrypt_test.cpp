// Traditional decryption: the header check against the check value, pieces
// of any size, the repositioning after a failed check, and the password
// retries of the in-place decoder.
#include <gtest/gtest.h>

#include "archive/batch/batch_unzip.h"
#include "archive/catalogue/decode_member.h"
#include "archive/format/archive_errors.h"
#include "archive/decrypt/decrypt.h"
#include "archive/format/crc32.h"
#include "batch_helpers.h"
#include "support/zip_builder.h"

namespace {

// Encrypts a fixed plaintext and decrypts it as a stream through TDecryptStream and in place
// through TZipCryptoDecoder. The 12-byte encryption header has to be checked before data is
// decoded, because decrypting it also brings the keys to the state the first data byte needs.
// Source puts seven lead-in bytes before the header, so code that rewinds to position 0 instead of
// to the header is caught. The last test builds one archive and puts it through both TZipArchive
// and TBatchUnZip, which must agree on which members open.
const Bytes kPlain = ToBytes("Attack at dawn, and bring the lunch that was promised. 0123456789");

// A source stream holding some lead-in, then the encrypted member.
struct Source {
    Source(const std::string& password, uint32_t check) {
        lead = Bytes(7, 'L');
        stream.WriteBuffer(lead.data(), static_cast<int32_t>(lead.size()));
        const Bytes cipher = EncryptTraditional(kPlain, password, check);
        stream.WriteBuffer(cipher.data(), static_cast<int32_t>(cipher.size()));
        // Leaves the stream on the first byte of the encryption header, which is where both
        // decoders start reading.
        stream.SetPosition(static_cast<int64_t>(lead.size()));
    }
    Bytes lead;
    TMemoryStream stream;
};

}  // namespace

TEST(Decrypt, HeaderFitsOnlyTheHighByteOfTheCheckValue) {
    // With a data descriptor the check value is the time shifted left by 16;
    // otherwise the CRC-32. Only its high byte counts.
    const uint32_t timeCheck = 0x7A000000u;
    const uint32_t crcCheck = 0x3B123456u;
    struct Case {
        uint32_t madeWith;
        uint32_t checkedWith;
        bool fits;
    };
    // 0x3B123456 and 0x3BFFFFFF share the high byte 0x3B and so fit each other, while 0x7A against
    // 0x3B does not. The password is right in each row, so a refusal comes from the check value
    // alone.
    const Case cases[] = {
        {timeCheck, timeCheck, true},
        {timeCheck, crcCheck, false},
        {crcCheck, crcCheck, true},
        {crcCheck, 0x3BFFFFFFu, true},
        {crcCheck, timeCheck, false},
    };
    for (const Case& c : cases) {
        Source source("pw", c.madeWith);
        TDecryptStream decrypting(source.stream, c.checkedWith, "pw");
        EXPECT_EQ(decrypting.ReadAndVerifyHeader(), c.fits) << std::hex << c.madeWith << " " << c.checkedWith;
    }
}

TEST(Decrypt, PiecesOfAnySizeGiveTheSamePlaintext) {
    // The keys advance with each byte, so their state has to survive from one read to the next.
    // The 65 characters leave short last reads of 2, 5 and 1 for pieces of 3, 12 and 64, and 1000
    // asks for more than there is.
    for (int32_t piece : {1, 3, 12, 64, 1000}) {
        Source source("pw", 0x11000000u);
        TDecryptStream decrypting(source.stream, 0x11000000u, "pw");
        ASSERT_TRUE(decrypting.ReadAndVerifyHeader());
        Bytes out;
        uint8_t buffer[1000];
        for (int32_t n; (n = decrypting.Read(buffer, piece)) > 0;) out.insert(out.end(), buffer, buffer + n);
        EXPECT_EQ(out, kPlain) << piece;
    }
}

TEST(Decrypt, FailedCheckPutsTheSourceBackOnTheHeader) {
    Source source("right", 0x22000000u);
    TDecryptStream wrong(source.stream, 0x22000000u, "wrong-one");
    // A wrong password may pass the one-byte check by chance; this one does not.
    ASSERT_FALSE(wrong.ReadAndVerifyHeader());
    // The rewind lets another decryptor start on the same source without a seek by the caller, as
    // the one with the right password does below.
    EXPECT_EQ(source.stream.Position(), static_cast<int64_t>(source.lead.size()));
    uint8_t b;
    EXPECT_THROW(wrong.Read(&b, 1), EAssertionFailed);
    TDecryptStream right(source.stream, 0x22000000u, "right");
    EXPECT_TRUE(right.ReadAndVerifyHeader());
    EXPECT_THROW(right.Write(&b, 1), EAssertionFailed);
}

TEST(Decrypt, EngineNeedsAPasswordAndACheckFirst) {
    TZipDecryptEngine engine;
    uint8_t header[kEncryptionHeaderSize] = {};
    uint8_t b = 0;
    EXPECT_THROW(engine.VerifyHeader(header, "", 0), EAssertionFailed);
    EXPECT_THROW(engine.Decode(&b, 1), EAssertionFailed);
}

TEST(Decrypt, CryptoDecoderRetries) {
    struct Case {
        const char* what;
        std::string password;
        uint8_t tries;
        bool withEvent;
        std::vector<std::string> answers;
        size_t expectedAsks;
        bool succeeds;
    };
    // Tries limits the header checks, and without an event the first failure is final because the
    // password cannot change. With Tries at 3 the row of wrong answers asks three times; with 0
    // even the right password is refused.
    const Case cases[] = {
        {"right at once", "right", 3, false, {}, 0, true},
        {"no event: one try only", "wrong", 3, false, {}, 0, false},
        {"right on the second try", "wrong", 3, true, {"right"}, 1, true},
        {"same password every time", "wrong", 3, true, {"wrong", "wrong", "wrong"}, 3, false},
        {"no tries at all", "right", 0, true, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Source source("right", 0x33000000u);
        TZipCryptoDecoder decoder(c.password, source.stream, 0x33000000u);
        decoder.Tries = c.tries;
        size_t asks = 0;
        if (c.withEvent)
            decoder.OnPasswordNeeded = [&](TZipCryptoDecoder&, std::string& password) {
                password = asks < c.answers.size() ? c.answers[asks] : "";
                ++asks;
            };
        if (c.succeeds) {
            EXPECT_TRUE(decoder.DecryptHeader());
            Bytes data(kPlain.size());
            // DecryptHeader has to leave the source just past the header, at 7 + 12 = 19, for this
            // read to begin on the first data byte.
            source.stream.ReadBuffer(data.data(), static_cast<int32_t>(data.size()));
            decoder.DecodeBuffer(data.data(), 10);
            // Goes on with the keys as the first ten bytes left them; starting afresh here would
            // garble the rest.
            decoder.DecodeBuffer(data.data() + 10, static_cast<int32_t>(data.size() - 10));
            EXPECT_EQ(data, kPlain);
        } else {
            EXPECT_THROW(decoder.DecryptHeader(), EZipInvalidPassword);
        }
        EXPECT_EQ(asks, c.expectedAsks);
    }
    // With no tries nothing is read.
    Source source("right", 0x33000000u);
    TZipCryptoDecoder decoder("right", source.stream, 0x33000000u);
    decoder.Tries = 0;
    EXPECT_THROW(decoder.DecryptHeader(), EZipInvalidPassword);
    EXPECT_EQ(source.stream.Position(), static_cast<int64_t>(source.lead.size()));
}

TEST(Decrypt, BothFacesTakeTheCheckByteFromTheTimeWhenSizesFollowTheData) {
    const Bytes plain = ToBytes("checked by the one rule");
    const uint32_t crc = Crc32Of(plain.data(), plain.size());
    const uint16_t time = 0x7A00;
    // If the two candidate check bytes were equal, all four members would open and the table would
    // tell nothing apart.
    ASSERT_NE(crc >> 24, uint32_t{time} >> 8);
    const struct {
        const char* name;
        bool sizesFollow;
        uint32_t keyedTo;
        bool opens;
    } cases[] = {
        {"time.txt", true, uint32_t{time} << 16, true},
        {"crc-with-descriptor.txt", true, crc, false},
        {"crc.txt", false, crc, true},
        {"time-without-descriptor.txt", false, uint32_t{time} << 16, false},
    };
    ZipBuilder builder;
    for (const auto& c : cases) {
        ZipMember m = StoredMember(c.name, plain);
        m.time = time;
        // The encrypted flag is set by hand and the member's password left unset, because the data
        // is encrypted here with a check value chosen per row, including ones that contradict the
        // flags.
        m.flags = static_cast<uint16_t>(kFlagEncrypted | (c.sizesFollow ? kFlagDataDescriptor : 0));
        m.data = EncryptTraditional(plain, "pw", c.keyedTo);
        builder.Add(m);
    }
    const std::string path = WriteArchive(ScratchDir("check byte"), "c.zip", builder.Build());
    TZipArchive archive(path, kArchiveOpenMode);
    archive.LoadCatalogue();
    archive.StreamExtractHook = UnzipHelper;
    archive.Password = "pw";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream catalogue;
        archive.ExtractMemberToStream(c.name, &catalogue);
        EXPECT_EQ(catalogue.Bytes(), c.opens ? plain : Bytes());
        TBatchUnZip zip;
        zip.SetZipName(path);
        zip.ZipPassword = "pw";
        TMemoryStream batch;
        EXPECT_EQ(zip.UnZipToMemory(&batch, c.name), c.opens ? 1 : 0);
        EXPECT_EQ(batch.Bytes(), c.opens ? plain : Bytes());
    }
}
