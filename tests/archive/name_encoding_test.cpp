// Entry names in both archive faces: UTF-8 by flag bit 11, by the Info-ZIP
// Unicode Path extra field, or from a code page; always well-formed UTF-8.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/batch/batch_unzip.h"
#include "archive/format/crc32.h"
#include "archive/catalogue/zip_archive.h"
#include "batch_helpers.h"
#include "platform/files.h"

namespace {

constexpr uint16_t kUnixHost = 0x031E;

// A Unicode Path extra field for the stored name: version, CRC-32 of the
// stored name, the UTF-8 name.
std::string UnicodePathField(const std::string& stored, const std::string& utf8, uint8_t version = 1,
                             uint32_t crcChange = 0) {
    Bytes field;
    Put16(field, 0x7075);
    Put16(field, static_cast<uint16_t>(5 + utf8.size()));
    field.push_back(version);
    Put32(field, Crc32Of(stored.data(), stored.size()) ^ crcChange);
    return std::string(field.begin(), field.end()) + utf8;
}

struct NameCase {
    const char* what;
    std::string stored;
    uint16_t versionMadeBy;
    uint16_t flags;
    std::string extra;
    std::string expected;  // UTF-8, with "/" as stored
};

const std::string kGroesse = "Stra\xC3\x9F" "e/Gr\xC3\xB6\xC3\x9F" "e.txt";  // Straße/Größe.txt
const std::string kGroesseOem = "Stra\xE1" "e/Gr\x94\xE1" "e.txt";            // the same in code page 437
const std::string kNihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt";        // 日本語.txt
const std::string kReplacement = "\xEF\xBF\xBD";                               // U+FFFD

std::vector<NameCase> Cases() {
    return {
        {"ASCII from DOS", "docs/a.txt", 20, 0, "", "docs/a.txt"},
        {"OEM from DOS", kGroesseOem, 20, 0, "", kGroesse},
        {"flag 11", kGroesse, 20, kFlagUtf8Names, "", kGroesse},
        {"flag 11 from Unix", kNihongo, kUnixHost, kFlagUtf8Names, "", kNihongo},
        {"flag 11, stray byte", "a\xFF" "b.txt", 20, kFlagUtf8Names, "", "a" + kReplacement + "b.txt"},
        {"flag 11, overlong dots", "\xC0\xAE\xC0\xAE/x.txt", 20, kFlagUtf8Names, "",
         kReplacement + kReplacement + kReplacement + kReplacement + "/x.txt"},
        {"Unicode Path", kGroesseOem, 20, 0, UnicodePathField(kGroesseOem, kNihongo), kNihongo},
        {"Unicode Path from Unix", kNihongo, kUnixHost, 0, UnicodePathField(kNihongo, kNihongo), kNihongo},
        {"Unicode Path after another field", "x.txt", kUnixHost, 0,
         std::string("\x55\x54\x01\x00\x00", 5) + UnicodePathField("x.txt", kNihongo), kNihongo},
        {"Unicode Path, stale CRC", "x.txt", 20, 0, UnicodePathField("x.txt", kNihongo, 1, 1), "x.txt"},
        {"Unicode Path, version 2", "x.txt", 20, 0, UnicodePathField("x.txt", kNihongo, 2), "x.txt"},
        {"Unicode Path, cut short", "x.txt", 20, 0, UnicodePathField("x.txt", kNihongo).substr(0, 12), "x.txt"},
        {"UTF-8 from Unix, no flag", kNihongo, kUnixHost, 0, "", kNihongo},
        {"ANSI from Unix, no flag", "\xE9t\xE9.txt", kUnixHost, 0, "", "\xC3\xA9t\xC3\xA9.txt"},
    };
}

std::string WithSlashes(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// The case's member, with a comment behind the name so that reading it
// needs the stored name's length, and a plain member after it.
Bytes CaseArchive(const NameCase& c) {
    ZipMember member = StoredMember(c.stored, ToBytes("data"));
    member.versionMadeBy = c.versionMadeBy;
    member.flags = c.flags;
    member.extra = c.extra;
    member.comment = "its comment";
    return ZipBuilder().Add(member).Add(StoredMember("next.txt", ToBytes("next"))).Build();
}

TEST(EntryNames, BothFacesDecodeTheSameName) {
    for (const NameCase& c : Cases()) {
        const std::string path = WriteArchive(ScratchDir("names"), "n.zip", CaseArchive(c));

        TZipArchive catalogue(path, kArchiveOpenMode);
        catalogue.LoadCatalogue();
        ASSERT_EQ(catalogue.Count(), 2u) << c.what;
        EXPECT_EQ(catalogue.Item(0)->Name(), c.expected) << c.what;
        EXPECT_EQ(catalogue.IndexOfName(c.expected), 0) << c.what;

        TBatchUnZip batch;
        batch.SetZipName(path);
        batch.ReadCatalogue();
        ASSERT_EQ(batch.EntryCount(), 2) << c.what;
        EXPECT_EQ(WithSlashes(batch.Entry(0).FullName()), c.expected) << c.what;
        EXPECT_EQ(batch.EntryComment(0), "its comment") << c.what;
        EXPECT_EQ(batch.Entry(1).FullName(), "next.txt") << c.what;
    }
}

// When the central directory is damaged the batch extractor reads the local
// headers, which carry the same flag and extra field; having no host byte,
// it takes a name without either as OEM.
TEST(EntryNames, LocalHeadersDecodeAlike) {
    for (const NameCase& c : Cases()) {
        if (c.versionMadeBy != 20) continue;
        ZipMember member = StoredMember(c.stored, ToBytes("data"));
        member.flags = c.flags;
        member.extra = c.extra;
        ZipBuilder builder;
        Bytes bytes = builder.Add(member).Add(StoredMember("next.txt", ToBytes("next"))).Build();
        bytes[builder.centralOffset] = 'X';  // the first central header loses its signature
        TBatchUnZip batch;
        batch.SetZipName(WriteArchive(ScratchDir("local-names"), "l.zip", bytes));
        batch.ReadCatalogue();
        ASSERT_EQ(batch.EntryCount(), 2) << c.what;
        EXPECT_EQ(WithSlashes(batch.Entry(0).FullName()), c.expected) << c.what;
        EXPECT_EQ(batch.Entry(0).CentralHeaderOffset, 0u) << c.what;
    }
}

}  // namespace
