// The archive catalogue: finding the end record behind prefixes and comments,
// reading the central directory, lookups by name, progress and the failures.
#include <gtest/gtest.h>

#include <functional>

#include "archive/format/archive_errors.h"
#include "archive/catalogue/zip_archive.h"
#include "platform/exceptions.h"
#include "support/zip_builder.h"

namespace {

// Writes bytes to a scratch file and opens them as an archive.
std::unique_ptr<TZipArchive> OpenBytes(const Bytes& bytes, const std::string& name = "a.zip") {
    // The path must be a full one, as the constructor refuses relative names. The catalogue is not
    // read here, so a test can set its event handlers or expect a failure before it calls
    // LoadCatalogue.
    const std::string path = ScratchDir("archive") + "\\" + name;
    WriteWholeFile(path, bytes);
    return std::make_unique<TZipArchive>(path, kArchiveOpenMode);
}

// The caller owns the builder, so it can set a prefix, comment or extra record beforehand and read
// centralOffset and endOffset afterwards. Tests count on this order of members and on the lengths
// of their names when they work out which bytes to patch.
Bytes ThreeMembers(ZipBuilder& builder) {
    return builder.Add(StoredMember("eula.txt", ToBytes("licence")))
        .Add(StoredMember("control.dat", ToBytes("a\r\nb\r\nc\r\n")))
        .Add(StoredMember("docs/readme.txt", ToBytes("read me")))
        .Build();
}

std::vector<std::string> Names(const TZipArchive& archive) {
    std::vector<std::string> names;
    for (size_t i = 0; i < archive.Count(); ++i) names.push_back(archive.Item(i)->Name());
    return names;
}

}  // namespace

TEST(ZipArchive, ToolMadeArchivesLoad) {
    const std::vector<std::string> expected = {"eula.txt", "control.dat", "docs/eula.txt", "random2500.bin",
                                               "empty.txt"};
    for (const char* name : {"stored.zip", "commented.zip", "prefixed.zip"}) {
        TZipArchive archive(FixturePath(name), kArchiveOpenMode);
        archive.LoadCatalogue();
        EXPECT_EQ(Names(archive), expected) << name;
        EXPECT_EQ(archive.Status(), TArchiveStatus::Idle) << name;
        EXPECT_EQ(archive.ZipItem(3).UncompressedSize(), 2500u) << name;
    }
}

// An archive glued behind a program by a plain copy keeps offsets that count
// from its own start; the catalogue finds its directory and members anyway.
TEST(ZipArchive, UnadjustedOffsetsAreMovedByThePrefix) {
    TZipArchive adjusted(FixturePath("prefixed.zip"), kArchiveOpenMode);
    adjusted.LoadCatalogue();
    TZipArchive archive(FixturePath("prefixed-unadjusted.zip"), kArchiveOpenMode);
    archive.LoadCatalogue();
    ASSERT_EQ(archive.Count(), adjusted.Count());
    for (size_t i = 0; i < archive.Count(); ++i) {
        EXPECT_EQ(archive.ZipItem(i).Name(), adjusted.ZipItem(i).Name());
        EXPECT_EQ(archive.ZipItem(i).LocalHeaderOffset(), adjusted.ZipItem(i).LocalHeaderOffset());
    }
}

// The end record takes 22 bytes, so a comment of 490 puts its start exactly 512 bytes before the
// end of the file, and 491 to 495 put it 1 to 5 bytes beyond that border. 65535 is the most the
// 16-bit comment length can hold.
TEST(ZipArchive, EndRecordIsFoundWhateverTheCommentLength) {
    // Lengths around the borders of the first windows of the backward scan
    // (512 and 1024 bytes) catch records that straddle two windows.
    for (size_t length : {0u, 1u, 300u, 470u, 475u, 480u, 485u, 489u, 490u, 491u, 495u, 1000u, 1500u, 65535u}) {
        ZipBuilder builder;
        builder.Prefix(Bytes(3000, 'x')).Comment(std::string(length, 'c'));
        auto archive = OpenBytes(ThreeMembers(builder));
        ASSERT_NO_THROW(archive->LoadCatalogue()) << length;
        EXPECT_EQ(archive->Count(), 3u) << length;
        EXPECT_EQ(archive->EndRecord().Comment.size(), length) << length;
    }
}

TEST(ZipArchive, SmallAndOddFiles) {
    // An end record of a signature and zeros counts no members and has no comment, which makes it
    // a complete, empty archive.
    Bytes onlyEnd;
    Put32(onlyEnd, 0x06054B50);
    onlyEnd.resize(kEndRecordSize, 0);
    Bytes pkWithoutEnd = {'P', 'K', 3, 4};
    pkWithoutEnd.resize(200, 0);
    Bytes spanMarker = {'P', 'K', 7, 8, 'P', 'K', 3, 4};
    spanMarker.resize(100, 0);
    Bytes spanned;
    {
        ZipBuilder builder;
        spanned = ThreeMembers(builder);
        // Only the first four bytes change, so the directory and end record stay intact. The
        // marker alone must be enough to refuse the file.
        std::copy(spanMarker.begin(), spanMarker.begin() + 4, spanned.begin());
    }

    struct Case {
        const char* what;
        Bytes bytes;
        std::function<void(TZipArchive&)> check;
    };
    const Case cases[] = {
        {"empty file", {}, [](TZipArchive& a) { a.LoadCatalogue(); EXPECT_EQ(a.Count(), 0u); }},
        {"bare end record", onlyEnd, [](TZipArchive& a) { a.LoadCatalogue(); EXPECT_EQ(a.Count(), 0u); }},
        {"shorter than an end record", Bytes(10, 'x'),
         [](TZipArchive& a) { EXPECT_THROW(a.LoadCatalogue(), EReadError); }},
        {"not an archive", Bytes(5000, 'x'),
         [](TZipArchive& a) {
             // Without an end record the start of the file decides the error: these 5000 bytes of
             // x are invalid, while the row below begins with PK and counts as part of a
             // multi-volume set.
             EXPECT_THROW(a.LoadCatalogue(), EZipInvalid);
             EXPECT_EQ(a.Status(), TArchiveStatus::Invalid);
         }},
        {"PK without end record", pkWithoutEnd,
         [](TZipArchive& a) { EXPECT_THROW(a.LoadCatalogue(), ESpanningNotSupported); }},
        {"multi-volume marker", spanned,
         [](TZipArchive& a) { EXPECT_THROW(a.LoadCatalogue(), ESpanningNotSupported); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto archive = OpenBytes(c.bytes);
        c.check(*archive);
    }
}

TEST(ZipArchive, DirectoryThatPromisesMembersAndYieldsNoneIsInvalid) {
    ZipBuilder builder;
    Bytes bytes = ThreeMembers(builder);
    // The end record still counts three members, but its directory offset leads first to the end
    // record itself and then 5000 bytes past it. No central header can be read at either place.
    for (uint32_t offset : {builder.endOffset, builder.endOffset + 5000u}) {
        // The directory offset is a little-endian field at byte 16 of the end record. Writing its
        // two low bytes is enough because these small archives keep the offset below 65536.
        bytes[builder.endOffset + 16] = static_cast<uint8_t>(offset);
        bytes[builder.endOffset + 17] = static_cast<uint8_t>(offset >> 8);
        auto archive = OpenBytes(bytes);
        EXPECT_THROW(archive->LoadCatalogue(), EZipInvalid) << offset;
        EXPECT_EQ(archive->Count(), 0u) << offset;
    }
    // A truly empty archive is fine.
    auto empty = OpenBytes(ZipBuilder().Build());
    empty->LoadCatalogue();
    EXPECT_EQ(empty->Count(), 0u);
}

TEST(ZipArchive, OverlappingMembersAreRefused) {
    ZipBuilder builder;
    // A central header is 46 fixed bytes followed by the name, so the second one starts 46 + 8
    // bytes into the directory, 8 being the length of "eula.txt". The local header's offset is the
    // four-byte field at 42.
    Bytes bytes = ThreeMembers(builder);
    // control.dat's central header names eula.txt's local header.
    const size_t second = builder.centralOffset + 46 + 8;
    for (int i = 0; i < 4; ++i) bytes[second + 42 + i] = bytes[builder.centralOffset + 42 + i];
    auto archive = OpenBytes(bytes);
    // Caught by hand because the code and the text are checked as well as the type. The message
    // names both members, in directory order.
    try {
        archive->LoadCatalogue();
        FAIL() << "no error";
    } catch (const EZipOverlapped& e) {
        EXPECT_EQ(e.ErrorCode, errZipOverlapped);
        EXPECT_NE(std::string(e.what()).find("eula.txt and control.dat"), std::string::npos) << e.what();
    }
}

TEST(ZipArchive, BadHeadersEndLoadingAndKeepTheItemsBefore) {
    struct Case {
        const char* what;
        std::function<Bytes()> make;
    };
    const Case cases[] = {
        {"another record before the end record",
         [] {
             ZipBuilder builder;
             Bytes other;
             Put32(other, 0x06064B50);
             other.resize(56, 0);
             builder.BeforeEndRecord(other);
             return ThreeMembers(builder);
         }},
        {"last header cut off by the end of the file",
         [] {
             ZipBuilder builder;
             Bytes bytes = ThreeMembers(builder);
             // The last header's comment length runs far past the end.
             const size_t last = builder.endOffset - (46 + std::string("docs/readme.txt").size());
             // Bytes 32 and 33 of a central header hold its comment length, low byte first, so
             // this claims 0xEEFF = 61183 bytes in a file of a few hundred.
             bytes[last + 32] = 0xFF;
             bytes[last + 33] = 0xEE;
             return bytes;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto archive = OpenBytes(c.make());
        EXPECT_THROW(archive->LoadCatalogue(), EZipInvalid);
        // Unlike a file with no end record, a directory that breaks off leaves the status Idle and
        // the items read so far usable. The first row has three whole headers before the bad
        // record and the second has two before the cut one, hence at least 2.
        EXPECT_EQ(archive->Status(), TArchiveStatus::Idle);
        EXPECT_GE(archive->Count(), 2u);
        EXPECT_EQ(archive->IndexOfName("control.dat"), 1);
    }
}

TEST(ZipArchive, LongNamesAreKeptWhole) {
    const std::string name = std::string(1000, 'n') + ".txt";
    ZipBuilder builder;
    auto archive = OpenBytes(builder.Add(StoredMember(name, ToBytes("x"))).Build());
    archive->LoadCatalogue();
    EXPECT_EQ(archive->Item(0)->Name(), name);
    EXPECT_EQ(archive->IndexOfName(name), 0);
}

TEST(ZipArchive, IndexOfName) {
    ZipBuilder builder;
    builder.Add(StoredMember("eula.txt", ToBytes("1")))
        .Add(StoredMember("docs/notes.txt", ToBytes("2")))
        .Add(StoredMember("readme.txt", ToBytes("3")))
        .Add(StoredMember("README.TXT", ToBytes("4")))
        .Add(StoredMember("\x81" "ber.txt", ToBytes("5")));  // OEM u-umlaut
    auto archive = OpenBytes(builder.Build());
    archive->LoadCatalogue();
    struct Case {
        std::string name;
        int index;
    };
    // An exact match wins over one that differs in case: readme.txt gives 2 and README.TXT gives
    // 3. ReadMe.txt fits both only without regard to case and gives the later, 3. Names are
    // compared with their folders, and a backslash does not stand for a slash. The stored OEM name
    // is found by its UTF-8 spelling, but a capital u-umlaut does not match the small one.
    const Case cases[] = {
        {"eula.txt", 0},       {"EULA.TXT", 0},         {"Eula.Txt", 0},
        {"notes.txt", -1},     {"docs/notes.txt", 1},   {"docs\\notes.txt", -1},
        {"readme.txt", 2},     {"README.TXT", 3},       {"\xC3\xBC" "ber.txt", 4},
        {"ReadMe.txt", 3},
        {"\xC3\x9C" "BER.TXT", -1}, {"missing", -1},     {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(archive->IndexOfName(c.name), c.index) << c.name;
}

TEST(ZipArchive, ConstructionFailures) {
    // Needed besides the try block below, which would pass without a word if nothing were thrown.
    EXPECT_THROW(TZipArchive("relative.zip", kArchiveOpenMode), EArchiveException);
    try {
        TZipArchive("relative.zip", kArchiveOpenMode);
    } catch (const EArchiveException& e) {
        EXPECT_STREQ(e.what(), "Full Path Required");
    }
    EXPECT_THROW(TZipArchive(ScratchDir("none") + "\\missing.zip", kArchiveOpenMode), EFOpenError);
}

TEST(ZipArchive, CatalogueProgressAndLoadFinished) {
    struct Case {
        const char* what;
        uint16_t totalEntries;
        std::vector<int> expected;
    };
    // Three members give 1/3, 2/3 and 3/3 rounded down, then a closing 100. With a count of 1 the
    // plain sums would be 100, 200 and 300, so the percentage is held at 100; a count of zero
    // reports 100 throughout instead of dividing by it.
    const Case cases[] = {
        {"counted", 3, {33, 66, 100, 100}},
        {"count of zero", 0, {100, 100, 100, 100}},
        {"count too small", 1, {100, 100, 100, 100}},
    };
    for (const Case& c : cases) {
        ZipBuilder builder;
        Bytes bytes = ThreeMembers(builder);
        // Byte 10 is the low byte of the total entry count in the end record. The directory keeps
        // its three headers, so only the count that progress is measured against changes.
        bytes[builder.endOffset + 10] = static_cast<uint8_t>(c.totalEntries);
        auto archive = OpenBytes(bytes);
        std::vector<int> seen;
        int finished = 0;
        archive->OnCatalogueProgress = [&](TArchive&, uint8_t percent, bool&) { seen.push_back(percent); };
        archive->OnLoadFinished = [&](TArchive&) { ++finished; };
        archive->LoadCatalogue();
        EXPECT_EQ(seen, c.expected) << c.what;
        EXPECT_EQ(finished, 1) << c.what;
    }
}

TEST(ZipArchive, AbortFromCatalogueProgressInvalidatesTheArchive) {
    ZipBuilder builder;
    auto archive = OpenBytes(ThreeMembers(builder));
    int finished = 0;
    // The first report is 33 and goes on, the second is 66 and aborts. The second item is already
    // in the catalogue when its progress is reported, so Count is 2 below.
    archive->OnCatalogueProgress = [](TArchive&, uint8_t percent, bool& abort) { abort = percent > 50; };
    archive->OnLoadFinished = [&](TArchive&) { ++finished; };
    EXPECT_THROW(archive->LoadCatalogue(), EUserAbort);
    EXPECT_EQ(archive->Status(), TArchiveStatus::Invalid);
    // OnLoadFinished comes once even when loading is aborted, so a handler can't take it as a sign
    // of success.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(archive->Count(), 2u);
    TMemoryStream target;
    // The eula.txt item was read before the abort, yet extraction is refused because the archive
    // as a whole is Invalid.
    EXPECT_THROW(archive->ExtractMemberToStream("eula.txt", &target), ENoArchive);
}
