// The LZMA decoder on members that 7zz and python3 wrote (fixture part
// 35-lzma.sh), through both archive faces, and on those members made
// defective one way at a time: each defect is refused with its own text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "archive/batch/batch_unzip.h"
#include "archive/catalogue/decode_member.h"
#include "archive/catalogue/zip_archive.h"
#include "archive/format/crc32.h"
#include "archive/lzma/lzma.h"
#include "archive/lzma/lzma_error.h"
#include "support/test_streams.h"
#include "support/test_support.h"

namespace {

// Extracts every listed member from every archive in the manifest through the catalogue and the
// batch extractor and compares the bytes with the source files. For tests of the decoder alone,
// FindMember cuts a member's raw data out of the zip, and LzmaDecode gets it with settings taken
// from the local header. Defects are made by changing a copy of such a member, so each case starts
// from good data. The last test puts one defect into a whole archive and runs both extractors on
// it.
const char* const kMembers[] = {"text.txt", "program.bin", "packed.gz", "small.txt", "one.txt", "empty.txt"};

struct TFixtureArchive {
    std::string name;
    std::string password;
};

std::vector<TFixtureArchive> Manifest() {
    std::vector<TFixtureArchive> archives;
    const Bytes text = ReadWholeFile(FixturePath("lzma\\manifest.txt"));
    // The manifest is read as pairs of words, so neither names nor passwords may contain spaces. A
    // member without a password needs the placeholder "-", because an empty field would shift all
    // later pairs by one word.
    std::istringstream in(std::string(text.begin(), text.end()));
    TFixtureArchive a;
    while (in >> a.name >> a.password) archives.push_back({a.name, a.password == "-" ? "" : a.password});
    return archives;
}

Bytes Source(const std::string& member) { return ReadWholeFile(FixturePath("lzma\\src\\" + member)); }

// Little-endian, as zip headers store numbers. The caller must make sure that the bytes are there.
uint16_t Get16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
// The upper half is widened before the shift: as a promoted int, a value from 0x8000 up would not
// fit after shifting by 16.
uint32_t Get32(const Bytes& b, size_t at) { return Get16(b, at) | static_cast<uint32_t>(Get16(b, at + 2)) << 16; }

// A member's data and what its local header says of it.
struct TMember {
    uint16_t flags = 0;
    uint32_t crc = 0;
    uint64_t size = 0;
    // Starts with the LZMA header that zip puts before the stream: the properties size at bytes 2
    // and 3, the properties byte at 4, the dictionary size in little-endian order at 5 to 8. The
    // stream itself begins at byte 9. The defects below are set by these offsets.
    Bytes data;
};

TMember FindMember(const Bytes& zip, const std::string& name) {
    // Walks from one local header to the next and ends at the first other signature, normally the
    // central directory. The step relies on the compressed size in the local header, so archives
    // that keep sizes only in data descriptors cannot be searched. With an 8-byte name, no extra
    // field and 100 bytes of data, the data starts at 38 and the next header is at 138.
    for (size_t at = 0; zip.size() - at >= 30 && Get32(zip, at) == 0x04034B50u;) {
        const size_t nameLength = Get16(zip, at + 26);
        const size_t start = at + 30 + nameLength + Get16(zip, at + 28);
        const uint32_t compressed = Get32(zip, at + 18);
        if (std::string(zip.begin() + static_cast<std::ptrdiff_t>(at + 30),
                        zip.begin() + static_cast<std::ptrdiff_t>(at + 30 + nameLength)) == name) {
            TMember m;
            m.flags = Get16(zip, at + 6);
            m.crc = Get32(zip, at + 14);
            m.size = Get32(zip, at + 22);
            m.data.assign(zip.begin() + static_cast<std::ptrdiff_t>(start),
                          zip.begin() + static_cast<std::ptrdiff_t>(start + compressed));
            return m;
        }
        at = start + compressed;
    }
    // Marks the test as failed but does not stop it; the caller goes on with an empty member.
    ADD_FAILURE() << "no member " << name;
    return {};
}

TMemoryStream MemoryOf(const Bytes& bytes) {
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Writing leaves the position at the end, where a decoder would find nothing to read.
    stream.SetPosition(0);
    return stream;
}

}  // namespace

TEST(LzmaFixtures, EveryToolMadeMemberThroughBothFaces) {
    for (const TFixtureArchive& archive : Manifest()) {
        const std::string path = FixturePath("lzma\\" + archive.name);
        TZipArchive catalogue(path, kArchiveOpenMode);
        catalogue.LoadCatalogue();
        catalogue.StreamExtractHook = UnzipHelper;
        catalogue.Password = archive.password;
        // A member that fails is reported through this handler and not by an exception from
        // ExtractMemberToStream, so without it only the byte comparison would show that something
        // went wrong.
        catalogue.ItemFailed = [&](TArchive&, TArchiveItem& item, uint8_t, uint8_t, int code) {
            ADD_FAILURE() << archive.name << ":" << item.Name() << " failed with " << code;
        };
        TBatchUnZip batch;
        batch.SetZipName(path);
        batch.ZipPassword = archive.password;
        for (const char* member : kMembers) {
            SCOPED_TRACE(archive.name + ":" + member);
            TMemoryStream viaCatalogue;
            catalogue.ExtractMemberToStream(member, &viaCatalogue);
            EXPECT_EQ(viaCatalogue.Bytes(), Source(member));
            TMemoryStream viaBatch;
            // The result is the number of members extracted, so 1 means success and 0 that the
            // member failed or was not found.
            EXPECT_EQ(batch.UnZipToMemory(&viaBatch, member), 1);
            EXPECT_EQ(viaBatch.Bytes(), Source(member));
        }
    }
}

// Output leaves the window in chunks of at most 64 KiB however large the
// dictionary, and the result is the CRC-32 of all of it.
TEST(LzmaDecoder, OutputArrivesInChunks) {
    const TMember m = FindMember(ReadWholeFile(FixturePath("lzma\\7zz-bigdict.zip")), "text.txt");
    TMemoryStream source = MemoryOf(m.data);
    TRecordingStream dest;
    TLzmaSettings settings;
    settings.UncompressedSize = m.size;
    settings.EndMarker = (m.flags & 2) != 0;
    EXPECT_EQ(LzmaDecode(source, dest, settings), m.crc);
    EXPECT_EQ(dest.Bytes(), Source("text.txt"));
    // Makes sure that the output really came in several pieces, so that the limit checked below is
    // put to use.
    EXPECT_GT(dest.writes.size(), 4u);
    for (int32_t n : dest.writes) EXPECT_LE(n, 65536);
}

TEST(LzmaDecoder, DefectsAreRefusedWithTheirTexts) {
    const TMember marked = FindMember(ReadWholeFile(FixturePath("lzma\\7zz-eos.zip")), "text.txt");
    const TMember unmarked = FindMember(ReadWholeFile(FixturePath("lzma\\nomarker.zip")), "text.txt");
    const TMember program = FindMember(ReadWholeFile(FixturePath("lzma\\7zz-eos.zip")), "program.bin");
    // The cases below depend on one member having an end marker and the other having none. If the
    // fixtures change in this respect, the test stops here and not with misleading case failures.
    ASSERT_EQ(marked.flags & 2, 2);
    ASSERT_EQ(unmarked.flags & 2, 0);
    struct TCase {
        const char* name;
        // A reference on purpose: the check at the end of the loop compares its address with that
        // of program to choose the source file. A copy would never match.
        const TMember& base;
        std::function<void(TMember&)> change;
        TLzmaDefect defect;
    };
    // Some cases differ in one detail only. A size raised by 100 gives MarkerBeforeSize when the
    // flag promises no marker, and StreamShorterThanSize when it does. The small dictionary is
    // written as bytes 00 10 00 00, which is 4096, while the stream still uses the longer
    // distances it was packed with.
    const TCase cases[] = {
        {"header cut short", marked, [](TMember& m) { m.data.resize(6); }, TLzmaDefect::HeaderTruncated},
        {"stream cut short", marked, [](TMember& m) { m.data.resize(m.data.size() / 2); }, TLzmaDefect::Truncated},
        {"stream without its last bytes", unmarked, [](TMember& m) { m.data.resize(m.data.size() - 8); },
         TLzmaDefect::Truncated},
        {"properties size 4", marked, [](TMember& m) { m.data[2] = 4; }, TLzmaDefect::PropertiesSize},
        {"properties byte 225", marked, [](TMember& m) { m.data[4] = 225; }, TLzmaDefect::Properties},
        {"first stream byte not zero", marked, [](TMember& m) { m.data[9] = 1; }, TLzmaDefect::FirstByte},
        {"dictionary and member past 256 MiB", marked,
         [](TMember& m) {
             m.data[8] = 0x20;  // 512 MiB
             // 314572800 bytes, so that the member as well as the dictionary of 536870912 lies
             // above the limit of 268435456.
             m.size = uint64_t{300} << 20;
         },
         TLzmaDefect::WindowTooLarge},
        {"distance past a 4 KiB dictionary", program,
         [](TMember& m) { m.data[5] = m.data[7] = m.data[8] = 0, m.data[6] = 0x10; }, TLzmaDefect::DistancePastWindow},
        {"marker where the size says data continues", marked,
         [](TMember& m) {
             // Without the flag the decoder goes by the size alone, and the added 100 bytes keep
             // it decoding until it meets the marker that is still in the stream.
             m.flags = 0;
             m.size += 100;
         },
         TLzmaDefect::MarkerBeforeSize},
        {"marker before the declared size", marked, [](TMember& m) { m.size += 100; },
         TLzmaDefect::StreamShorterThanSize},
        {"stream longer than the declared size", marked, [](TMember& m) { m.size -= 100; },
         TLzmaDefect::DataPastSize},
        {"no marker after the declared size", unmarked, [](TMember& m) { m.flags = 2; }, TLzmaDefect::DataPastSize},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The change is made to a copy, because several cases share the same base.
        TMember m = c.base;
        c.change(m);
        TMemoryStream source = MemoryOf(m.data);
        TMemoryStream dest;
        TLzmaSettings settings;
        settings.UncompressedSize = m.size;
        settings.EndMarker = (m.flags & 2) != 0;
        // Taken after the change, so a shortened stream is declared with its shortened length and
        // the decoder meets the end of the data it was promised.
        settings.CompressedSize = static_cast<int64_t>(m.data.size());
        try {
            LzmaDecode(source, dest, settings);
            ADD_FAILURE() << "decoded";
        } catch (const ELzmaError& e) {
            // The defect's value is the index into kLzmaDefectTexts, so the enum and the table
            // must keep the same order. The text is searched for within the message, which may say
            // more.
            EXPECT_NE(std::string(e.what()).find(kLzmaDefectTexts[static_cast<int>(c.defect)]), std::string::npos)
                << e.what();
        }
        // What came before the defect still reached the destination.
        const Bytes source0 = Source(&c.base == &program ? "program.bin" : "text.txt");
        // Only the common length is compared. A case that fails before any output has n = 0 and
        // passes.
        const size_t n = std::min(dest.Bytes().size(), source0.size());
        EXPECT_TRUE(std::equal(dest.Bytes().begin(), dest.Bytes().begin() + static_cast<std::ptrdiff_t>(n),
                               source0.begin()));
    }
}

// A defective member fails alone: the catalogue face says why, the batch
// face counts it as a CRC-32 failure and goes on.
TEST(LzmaDecoder, DefectiveMemberThroughBothFaces) {
    Bytes zip = ReadWholeFile(FixturePath("lzma\\7zz-eos.zip"));
    const TMember m = FindMember(zip, "text.txt");
    const auto at = std::search(zip.begin(), zip.end(), m.data.begin(), m.data.end()) - zip.begin();
    // Valid properties bytes end at 224 (8 + 9 * 4 + 45 * 4), so 225 is the first that is refused.
    // Replacing one byte in place keeps all offsets in the central directory right.
    zip[static_cast<size_t>(at) + 4] = 225;  // properties byte
    const std::string path = ScratchDir("lzma_defect") + "\\d.zip";
    WriteWholeFile(path, zip);

    TZipArchive catalogue(path, kArchiveOpenMode);
    catalogue.LoadCatalogue();
    catalogue.StreamExtractHook = UnzipHelper;
    std::vector<std::string> failed;
    catalogue.ItemFailed = [&](TArchive&, TArchiveItem& item, uint8_t, uint8_t errorClass, int) {
        EXPECT_EQ(errorClass, ecOther);
        failed.push_back(item.Name());
    };
    TMemoryStream out, other;
    catalogue.ExtractMemberToStream("text.txt", &out);
    catalogue.ExtractMemberToStream("program.bin", &other);
    // Exactly one failure, although the same catalogue object extracted program.bin after it: the
    // defect leaves nothing behind that disturbs the next member.
    EXPECT_EQ(failed, std::vector<std::string>{"text.txt"});
    EXPECT_EQ(other.Bytes(), Source("program.bin"));

    TBatchUnZip batch;
    batch.SetZipName(path);
    int badCrc = 0;
    batch.OnBadCRC = [&](TBatchUnZip&, int32_t, int32_t, int) { ++badCrc; };
    TMemoryStream broken, whole;
    // The defect lies in the header, but this side has no separate report for it: it calls
    // OnBadCRC once and counts no member as extracted.
    EXPECT_EQ(batch.UnZipToMemory(&broken, "text.txt"), 0);
    EXPECT_EQ(badCrc, 1);
    EXPECT_EQ(batch.UnZipToMemory(&whole, "program.bin"), 1);
    EXPECT_EQ(whole.Bytes(), Source("program.bin"));
}
