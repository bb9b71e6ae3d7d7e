// Extraction of single members into streams: the stored copy, encryption and
// password attempts, the CRC-32 check, and how every failure is reported.
#include <gtest/gtest.h>

#include "archive/format/archive_errors.h"
#include "archive/format/crc32.h"
#include "archive/catalogue/decode_member.h"
#include "support/legacy_encoders.h"
#include "support/test_streams.h"
#include "support/zip_builder.h"

namespace {

// Builds small ZIP archives in memory or opens fixture archives, extracts one member through
// TZipArchive and compares the bytes written, the failures reported and the progress with exact
// expectations. Harness wires the archive's events into its own vectors, so a test sets the
// password, events or abort point first, calls Extract, then reads failures and progress. Those
// vectors grow over the life of a Harness, so a test that extracts twice has to clear them or
// expect both entries. Failures arrive through ItemFailed rather than as exceptions, except where
// DecodeMember is called directly.
struct TFailure {
    std::string item;
    int errorClass;
    int errorCode;
    bool operator==(const TFailure&) const = default;
};

[[maybe_unused]] std::ostream& operator<<(std::ostream& out, const TFailure& f) {
    return out << f.item << " class " << f.errorClass << " code " << f.errorCode;
}

// An archive opened from bytes, with the installer's hook and a record of
// every failure and progress report.
struct Harness {
    explicit Harness(const Bytes& bytes) {
        const std::string path = ScratchDir("member") + "\\a.zip";
        WriteWholeFile(path, bytes);
        Open(path);
    }
    explicit Harness(const std::string& path) { Open(path); }

    // The callbacks capture this, so a Harness has to stay at the address where it was built;
    // moving one would leave them writing into the old object.
    void Open(const std::string& path) {
        archive = std::make_unique<TZipArchive>(path, kArchiveOpenMode);
        archive->LoadCatalogue();
        archive->StreamExtractHook = UnzipHelper;
        archive->ItemFailed = [this](TArchive&, TArchiveItem& item, uint8_t kind, uint8_t errorClass, int code) {
            EXPECT_EQ(kind, kProcessExtract);
            failures.push_back({item.Name(), errorClass, code});
        };
        archive->OnItemProgress = [this](TArchive&, TArchiveItem*, uint8_t percent, bool& abort) {
            progress.push_back(percent);
            abort = abortAt >= 0 && percent >= abortAt;
        };
    }

    // Returns whatever reached the stream, including the part written before a failure, so only
    // the failures vector tells a short result from a complete one.
    Bytes Extract(const std::string& name) {
        TMemoryStream target;
        archive->ExtractMemberToStream(name, &target);
        return target.Bytes();
    }

    std::unique_ptr<TZipArchive> archive;
    std::vector<TFailure> failures;
    std::vector<int> progress;
    int abortAt = -1;
};

Bytes Pattern(size_t n) {
    Bytes data(n);
    // The i / 256 term keeps blocks of 256 bytes from repeating, since i * 7 alone comes round
    // after 256: index 0 gives 0 and index 256 gives 1793, stored as 1. A 1024-byte piece copied
    // twice or out of order therefore shows up in the comparison.
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return data;
}

}  // namespace

TEST(DecodeMember, ToolMadeMembersMatchTheirSources) {
    struct Case {
        const char* archive;
        const char* member;
        const char* source;
        const char* password;
    };
    const Case cases[] = {
        {"stored.zip", "eula.txt", "eula.txt", ""},
        {"stored.zip", "docs/eula.txt", "docs/eula.txt", ""},
        {"stored.zip", "random2500.bin", "random2500.bin", ""},
        {"stored.zip", "empty.txt", "empty.txt", ""},
        {"prefixed.zip", "random2500.bin", "random2500.bin", ""},
        {"stored-encrypted.zip", "random2500.bin", "random2500.bin", "secret"},
        {"stored-encrypted.zip", "empty.txt", "empty.txt", "secret"},
        {"stored-encrypted-descriptor.zip", "-", "eula.txt", "secret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + ":" + c.member);
        Harness h(FixturePath(c.archive));
        h.archive->Password = c.password;
        EXPECT_EQ(h.Extract(c.member), ReadWholeFile(FixturePath(std::string("src\\") + c.source)));
        EXPECT_TRUE(h.failures.empty());
    }
}

TEST(DecodeMember, StoredCopyMovesPiecesOf1024AndReportsWholePercentages) {
    ZipBuilder builder;
    const Bytes data = Pattern(2500);
    Harness h(builder.Add(StoredMember("big.bin", data)).Add(StoredMember("empty.bin", {})).Build());
    TRecordingStream target;
    h.archive->ExtractMemberToStream("big.bin", &target);
    EXPECT_EQ(target.Bytes(), data);
    EXPECT_EQ(target.writes, (std::vector<int32_t>{1024, 1024, 452}));
    // Percentages are rounded rather than cut off: 1024 of 2500 is 40.96 and gives 41, 2048 is
    // 81.92 and gives 82.
    EXPECT_EQ(h.progress, (std::vector<int>{41, 82, 100}));

    h.progress.clear();
    EXPECT_TRUE(h.Extract("empty.bin").empty());
    EXPECT_EQ(h.progress, (std::vector<int>{100}));
    EXPECT_TRUE(h.failures.empty());
}

TEST(DecodeMember, AbsentNameWritesAndReportsNothing) {
    ZipBuilder builder;
    Harness h(builder.Add(StoredMember("a.txt", ToBytes("a"))).Build());
    EXPECT_TRUE(h.Extract("b.txt").empty());
    EXPECT_TRUE(h.failures.empty());
    EXPECT_TRUE(h.progress.empty());
}

TEST(DecodeMember, FailuresAreReportedWithClassAndCode) {
    const Bytes data = Pattern(3000);
    ZipMember altered = StoredMember("altered.bin", data);
    // The flip comes after StoredMember has built the record, so the recorded CRC-32 stays that of
    // the unaltered data.
    altered.data[2000] ^= 1;
    ZipMember newer = StoredMember("newer.bin", data);
    newer.versionNeeded = 46;
    ZipMember newerDeflate64 = StoredMember("newer64.bin", data);
    newerDeflate64.method = 9;
    newerDeflate64.versionNeeded = 51;
    ZipMember unknownMethod = StoredMember("method12.bin", data);
    unknownMethod.method = 12;
    ZipMember encrypted = StoredMember("secret.bin", data);
    encrypted.password = "right";

    ZipBuilder builder;
    builder.Add(altered).Add(newer).Add(unknownMethod).Add(encrypted).Add(StoredMember("badlocal.bin", data));
    builder.Add(newerDeflate64);
    Bytes bytes = builder.Build();
    // Spoils the first signature byte of the local header of the fifth member added, index 4. Its
    // central directory entry stays intact, so the catalogue still loads and the failure appears
    // at extraction. Adding a member ahead of badlocal.bin would shift the index.
    bytes[builder.localOffsets[4]] = 'X';

    struct Case {
        const char* member;
        int errorClass;
        int errorCode;
        size_t bytesWritten;
    };
    // The altered member delivers all 3000 bytes because the CRC-32 can be compared only once the
    // copy has ended; the other rows are refused before the first write.
    const Case cases[] = {
        {"altered.bin", ecArchive, errZipBadCRC, 3000},
        {"newer.bin", ecArchive, errZipVersion, 0},
        {"newer64.bin", ecArchive, errZipVersion, 0},  // read up to 4.5, the version of Zip64
        {"method12.bin", ecArchive, errZipInvalidMethod, 0},
        {"secret.bin", ecArchive, errZipInvalidPassword, 0},  // no password set
        {"badlocal.bin", ecArchive, errZipInvalid, 0},
    };
    for (const Case& c : cases) {
        Harness h(bytes);
        EXPECT_EQ(h.Extract(c.member).size(), c.bytesWritten) << c.member;
        EXPECT_EQ(h.failures, (std::vector<TFailure>{{c.member, c.errorClass, c.errorCode}})) << c.member;
    }
}

TEST(DecodeMember, CrcMismatchWithoutItemFailedReachesNobody) {
    ZipMember altered = StoredMember("altered.bin", Pattern(100));
    altered.data[5] ^= 1;
    ZipBuilder builder;
    Harness h(builder.Add(altered).Build());
    // With no handler ExtractMemberToStream returns normally after the mismatch, and all 100 bytes
    // are in the target. The direct DecodeMember call below shows that the exception is raised
    // beneath that layer.
    h.archive->ItemFailed = nullptr;
    EXPECT_EQ(h.Extract("altered.bin").size(), 100u);
    TZipItem& item = h.archive->ZipItem(0);
    TMemoryStream target;
    EXPECT_THROW(DecodeMember(*h.archive, item, &target), EZipBadCRC);
}

TEST(DecodeMember, HookAndTargetFailures) {
    ZipBuilder builder;
    Harness h(builder.Add(StoredMember("a.txt", ToBytes("abc"))).Build());
    h.archive->StreamExtractHook = nullptr;
    EXPECT_TRUE(h.Extract("a.txt").empty());
    h.archive->StreamExtractHook = DecodeMember;
    h.archive->ExtractMemberToStream("a.txt", nullptr);
    EXPECT_EQ(h.failures, (std::vector<TFailure>{{"a.txt", ecArchive, errZipNoExtraction},
                                                 {"a.txt", ecArchive, errBadStream}}));
}

TEST(DecodeMember, RefusedWriteIsAStreamError) {
    ZipBuilder builder;
    Harness h(builder.Add(StoredMember("big.bin", Pattern(5000))).Build());
    // Room for exactly one piece: the first 1024 bytes fit and the second write is refused. Stream
    // errors are reported in their own class, with code 0 in place of an archive error code.
    TLimitedStream target(1024);
    h.archive->ExtractMemberToStream("big.bin", &target);
    EXPECT_EQ(target.Size(), 1024);
    EXPECT_EQ(h.failures, (std::vector<TFailure>{{"big.bin", ecStream, 0}}));
}

TEST(DecodeMember, AbortFromItemProgressKeepsWhatWasCopied) {
    ZipBuilder builder;
    Harness h(builder.Add(StoredMember("big.bin", Pattern(5000))).Build());
    // After 1024 of 5000 bytes the copy is at about 20 percent and after 2048 at about 41, so the
    // second report is the first to reach 40 and two pieces stay written.
    h.abortAt = 40;
    EXPECT_EQ(h.Extract("big.bin").size(), 2048u);
    EXPECT_EQ(h.failures, (std::vector<TFailure>{{"big.bin", ecArchive, errUserAbort}}));
}

TEST(DecodeMember, ConfirmationCanSkipTheMember) {
    ZipBuilder builder;
    Harness h(builder.Add(StoredMember("a.txt", ToBytes("abc"))).Build());
    h.archive->OnConfirmItem = [](TArchive&, TArchiveItem&, uint8_t kind, bool& confirm) {
        EXPECT_EQ(kind, kProcessExtract);
        confirm = false;
    };
    EXPECT_TRUE(h.Extract("a.txt").empty());
    EXPECT_TRUE(h.failures.empty());
    EXPECT_EQ(h.archive->Status(), TArchiveStatus::Idle);
}

TEST(DecodeMember, PasswordAttempts) {
    // Every method takes its password the same way: stored, deflated (one
    // stored Deflate block) and shrunk members alike.
    const Bytes data = Pattern(1500);
    ZipMember stored = StoredMember("secret.bin", data);
    ZipMember deflated = stored;
    deflated.name = "secret.deflated";
    deflated.method = 8;
    // The byte 0x01 marks a final block of type stored, padded to a whole byte. The length and its
    // complement follow, low byte first: 1500 is 0x05DC, giving DC 05 and then 23 FA. The length
    // field has 16 bits, so this layout holds at most 65535 bytes.
    deflated.data = {0x01, static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8),
                     static_cast<uint8_t>(~data.size()), static_cast<uint8_t>(~data.size() >> 8)};
    deflated.data.insert(deflated.data.end(), data.begin(), data.end());
    ZipMember shrunk = stored;
    shrunk.name = "secret.shrunk";
    shrunk.method = 1;
    shrunk.data = Shrink(data);
    ZipBuilder builder;
    for (ZipMember member : {stored, deflated, shrunk}) {
        member.password = "right";
        ZipMember described = member;
        described.name = "described" + member.name.substr(member.name.find('.'));
        // This twin carries the same password, but its descriptor flag moves the header check from
        // the CRC-32 to the time, whose high byte is 0x7A.
        described.flags = kFlagDataDescriptor;
        described.time = 0x7A00;
        builder.Add(member).Add(described);
    }
    const Bytes bytes = builder.Build();

    struct Case {
        const char* what;
        const char* member;  // the name's extension is the method's
        std::string password;
        std::vector<std::string> answers;  // what PasswordNeeded gives, in turn
        bool withEvent;
        size_t expectedAsks;
        bool invalid;  // else aborted, when it fails
        bool fails;
    };
    // The password set on the archive is tried first and up to three answers follow, so four wrong
    // passwords end in errZipInvalidPassword with w4 unused. An empty starting password goes
    // straight to the event. An empty answer means errUserAbort after a wrong password, but
    // errZipInvalidPassword when none had been given.
    const Case cases[] = {
        {"right password", "secret", "right", {}, true, 0, false, false},
        {"descriptor uses the time", "described", "right", {}, true, 0, false, false},
        {"asked when empty", "secret", "", {"right"}, true, 1, false, false},
        {"none given", "secret", "", {""}, true, 1, true, true},
        {"wrong, then right", "secret", "wrong", {"wrong2", "right"}, true, 2, false, false},
        {"right at the last answer", "secret", "wrong", {"w1", "w2", "right"}, true, 3, false, false},
        {"every attempt wrong", "secret", "wrong", {"w1", "w2", "w3", "w4"}, true, 3, true, true},
        {"empty answer aborts", "secret", "wrong", {""}, true, 1, false, true},
        {"wrong without event", "secret", "wrong", {}, false, 0, true, true},
    };
    for (const char* extension : {".bin", ".deflated", ".shrunk"}) {
        for (const Case& c : cases) {
            const std::string member = c.member + std::string(extension);
            SCOPED_TRACE(std::string(c.what) + ": " + member);
            Harness h(bytes);
            h.archive->Password = c.password;
            size_t asks = 0;
            if (c.withEvent)
                h.archive->PasswordNeeded = [&](TZipArchive&, std::string& password) {
                    // Once the answers run out this gives an empty string, so an unexpected extra
                    // ask still ends the attempts and shows up in the count.
                    password = asks < c.answers.size() ? c.answers[asks] : "";
                    ++asks;
                };
            const Bytes out = h.Extract(member);
            EXPECT_EQ(asks, c.expectedAsks);
            const std::vector<TFailure> failures =
                c.fails ? std::vector<TFailure>{{member, ecArchive, c.invalid ? errZipInvalidPassword : errUserAbort}}
                        : std::vector<TFailure>{};
            EXPECT_EQ(h.failures, failures);
            // Failed rows expect no output at all, which relies on each wrong password here
            // failing the one-byte header check. About one password in 256 passes it by chance and
            // gets as far as decoding, so new passwords or data may need another choice.
            EXPECT_EQ(out, c.fails ? Bytes() : data);
        }
    }
}
