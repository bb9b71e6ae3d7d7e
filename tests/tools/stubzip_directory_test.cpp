// The archive directory as both faces read it: each row is an archive that
// other readers take and that a reader of its directory may get wrong, run
// through list and cat (the catalogue face, as the installer's start-up
// reads its archive) and through test and extract (the batch face).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "platform/files.h"
#include "stubzip_run.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;

void Set32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// Letters only: cat's output comes back through a captured standard output,
// which the Windows runtime reads as text.
Bytes Pattern(size_t size, uint8_t seed) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>('a' + (seed + i * 7 + (i >> 5)) % 26);
    return data;
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A member whose data is the bytes of a central header with zeros after it,
// and an end record that points at that data: at a header of nothing.
struct THeaderInData {
    Bytes bytes;
    uint32_t dataStart = 0;
    uint32_t endOffset = 0;
};
Bytes HeaderOfNothing() {
    Bytes data(64, 0);
    Set32(data, 0, 0x02014B50);
    return data;
}
THeaderInData HeaderInData() {
    const Bytes data = HeaderOfNothing();
    ZipBuilder builder;
    THeaderInData out;
    out.bytes = builder.Add(StoredMember("real.txt", data)).Build();
    out.dataStart = builder.localOffsets[0] + 30 + 8;
    out.endOffset = builder.endOffset;
    Set32(out.bytes, out.endOffset + 16, out.dataStart);
    return out;
}

struct TDirectoryCase {
    const char* label;
    std::function<Bytes()> archive;
    // What both faces find: every member's name and bytes, in directory
    // order ("name/" for a folder, whose bytes are empty). Empty when the
    // face refuses the archive.
    std::vector<std::pair<std::string, std::string>> catalogue;
    std::vector<std::pair<std::string, std::string>> batch;
    // Texts the batch face's messages must hold.
    std::vector<std::string> said = {};
    int batchStatus = 0;
};

const std::string k610 = Text(Pattern(610, 3));
const std::string kHeaderOfNothing = Text(HeaderOfNothing());

// Two stored members with data descriptors whose central directory cannot
// be read: the second header's signature is broken. signature says whether
// the first member's descriptor keeps its signature.
Bytes DescriptorsWithoutDirectory(bool signature) {
    ZipMember first = StoredMember("first.bin", Pattern(610, 3));
    first.descriptor = true;
    ZipMember second = StoredMember("second.txt", ToBytes("second"));
    second.descriptor = true;
    ZipBuilder builder;
    Bytes bytes = builder.Add(first).Add(second).Build();
    bytes[builder.centralOffset + 46 + 9] = 'X';
    if (!signature) bytes[builder.localOffsets[0] + 30 + 9 + 610] = 'X';
    return bytes;
}

const TDirectoryCase kCases[] = {
    {"stored members with data descriptors behind 16 bytes the offsets do not count",
     [] {
         ZipMember first = StoredMember("first.bin", Pattern(610, 3));
         first.descriptor = true;
         ZipMember second = StoredMember("second.txt", ToBytes("second"));
         second.descriptor = true;
         return ZipBuilder().Prefix(Bytes(16, 'x')).UnadjustedPrefix().Add(first).Add(second).Build();
     },
     {{"first.bin", k610}, {"second.txt", "second"}},
     {{"first.bin", k610}, {"second.txt", "second"}}},
    // The local headers hold no sizes: the data descriptors give them, or
    // the member fails by name.
    {"data descriptors, central directory unreadable", [] { return DescriptorsWithoutDirectory(true); }, {},
     {{"first.bin", k610}, {"second.txt", "second"}}, {"warning: the central directory cannot be read"}},
    {"sizes after the data without a descriptor signature, central directory unreadable",
     [] { return DescriptorsWithoutDirectory(false); }, {}, {},
     {"first.bin: size unknown: the central directory cannot be read and no data descriptor ends the data"}, 1},
    {"Zip64 end record, the end record's disk fields marked",
     [] {
         return ZipBuilder()
             .Add(StoredMember("one.txt", ToBytes("one")))
             .Add(StoredMember("two.txt", ToBytes("two")))
             .Zip64End()
             .Build();
     },
     {{"one.txt", "one"}, {"two.txt", "two"}},
     {{"one.txt", "one"}, {"two.txt", "two"}}},
    {"Zip64 end record behind a prefix the offsets do not count",
     [] {
         return ZipBuilder()
             .Prefix(Bytes(100, 'p'))
             .UnadjustedPrefix()
             .Add(StoredMember("one.txt", ToBytes("one")))
             .Zip64End()
             .Build();
     },
     {{"one.txt", "one"}},
     {{"one.txt", "one"}}},
    {"PK00 in front: a split archive that fit in one piece",
     [] {
         return ZipBuilder().Prefix({'P', 'K', '0', '0'}).Add(StoredMember("one.txt", ToBytes("one"))).Build();
     },
     {{"one.txt", "one"}},
     {{"one.txt", "one"}}},
    {"folder entry holding an empty Deflate stream",
     [] {
         ZipMember folder = StoredMember("META-INF/", {});
         folder.method = 8;
         folder.data = {0x03, 0x00};
         return ZipBuilder().Add(folder).Add(StoredMember("META-INF/MANIFEST.MF", ToBytes("Manifest"))).Build();
     },
     {{"META-INF/", ""}, {"META-INF/MANIFEST.MF", "Manifest"}},
     {{"META-INF/", ""}, {"META-INF/MANIFEST.MF", "Manifest"}}},
    // The end record points into a member's data, where a central header
    // of nothing lies, and the real directory lies further on. Members that
    // did not move with it are no prefix: the catalogue face refuses the
    // archive, the batch face reads the real member from its local header.
    {"directory offset into member data that holds a header of nothing",
     [] { return HeaderInData().bytes; }, {}, {{"real.txt", kHeaderOfNothing}},
     {"warning: the central directory cannot be read"}},
    {"directory offset past the end of the file",
     [] {
         THeaderInData a = HeaderInData();
         Set32(a.bytes, a.endOffset + 16, static_cast<uint32_t>(a.bytes.size()) + 1000);
         return a.bytes;
     },
     {}, {{"real.txt", kHeaderOfNothing}}, {"warning: the central directory cannot be read"}},
    {"directory offset into the end record",
     [] {
         THeaderInData a = HeaderInData();
         Set32(a.bytes, a.endOffset + 16, a.endOffset + 4);
         return a.bytes;
     },
     {}, {{"real.txt", kHeaderOfNothing}}, {"warning: the central directory cannot be read"}},
    {"directory one byte short",
     [] {
         THeaderInData a = HeaderInData();
         const uint32_t size = a.bytes[a.endOffset + 12] | a.bytes[a.endOffset + 13] << 8;
         Set32(a.bytes, a.endOffset + 12, size - 1);
         return a.bytes;
     },
     {}, {{"real.txt", kHeaderOfNothing}}, {"warning: the central directory cannot be read"}},
};

std::map<std::string, std::string> FilesBelow(const std::string& folder) {
    std::map<std::string, std::string> files;
    const fs::path root(HostPath(folder));
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string relative = entry.path().lexically_relative(root).generic_string();
        files[entry.is_directory() ? relative + "/" : relative] =
            entry.is_directory() ? "" : Text(ReadWholeFile(FromHostPath(entry.path().string())));
    }
    return files;
}

// Runs all four commands on one archive and checks what each face found.
void CheckBothFaces(const std::string& folder, const std::string& archive, const TDirectoryCase& c) {
    const auto& catalogue = c.catalogue;
    const auto& batch = c.batch;
    const std::string host = HostPath(archive);
    const TRun list = Stubzip({"list", host});
    if (catalogue.empty()) {
        EXPECT_EQ(list.status, 2) << list.out;
    } else {
        EXPECT_EQ(list.status, 0) << list.err;
        std::string names;
        for (const auto& [name, bytes] : catalogue) {
            names += name + "\n";
            if (name.back() == '/') continue;
            const TRun cat = Stubzip({"cat", host, name});
            EXPECT_EQ(cat.status, 0) << name << ": " << cat.err;
            EXPECT_EQ(cat.out, bytes) << name;
        }
        std::string listed;
        for (size_t at = 0; at < list.out.size();) {
            const size_t tab = list.out.find('\t', at);
            listed += list.out.substr(at, tab - at) + "\n";
            at = list.out.find('\n', at) + 1;
        }
        EXPECT_EQ(listed, names);
    }

    size_t files = 0;
    for (const auto& [name, bytes] : batch) files += name.back() == '/' ? 0 : 1;
    const TRun test = Stubzip({"test", host});
    EXPECT_EQ(test.status, c.batchStatus) << test.err << test.out;
    const std::string tested = std::to_string(files) + " of " +
                               (c.batchStatus == 0 ? std::to_string(files) + " entries tested OK" : "");
    EXPECT_NE(test.out.find(tested), std::string::npos) << test.out << test.err;
    const std::string dest = folder + "\\dest";
    ForceDirectories(dest);
    const TRun extract = Stubzip({"extract", host, HostPath(dest)});
    EXPECT_EQ(extract.status, c.batchStatus) << extract.err << extract.out;
    std::map<std::string, std::string> expected;
    for (const auto& [name, bytes] : batch) {
        expected[name] = bytes;
        // Each folder of a member's path is made.
        for (size_t slash = name.find('/'); slash != std::string::npos && slash + 1 < name.size();
             slash = name.find('/', slash + 1))
            expected[name.substr(0, slash + 1)] = "";
    }
    EXPECT_EQ(FilesBelow(dest), expected);
    for (const std::string& text : c.said)
        EXPECT_NE((test.err + extract.err).find(text), std::string::npos) << "missing: " << text << "\n"
                                                                          << test.err;
}

TEST(StubzipDirectory, BothFacesReadTheDirectoryAlike) {
    for (const TDirectoryCase& c : kCases) {
        SCOPED_TRACE(c.label);
        const std::string folder = ScratchDir(std::string("directory ") + c.label);
        std::error_code ignored;
        fs::remove_all(HostPath(folder), ignored);
        ForceDirectories(folder);
        const std::string archive = folder + "\\a.zip";
        WriteWholeFile(archive, c.archive());
        CheckBothFaces(folder, archive, c);
    }
}

// An archive whose central directory starts past 2 GiB: a stored member of
// 2.3 GB of zeros (a hole in a sparse file) and a small one after it. Only
// the small one is read.
TEST(StubzipDirectory, DirectoryPast2GiB) {
    constexpr uint64_t kBig = 2'300'000'000ull;
    const std::string folder = ScratchDir("directory past 2 GiB");
    std::error_code ignored;
    fs::remove_all(HostPath(folder), ignored);
    ForceDirectories(folder);
    // A file system without holes would take the whole size.
    if (fs::space(HostPath(folder)).available < kBig + (1ull << 30)) GTEST_SKIP() << "not enough free space";

    ZipBuilder builder;
    Bytes bytes = builder.Add(StoredMember("big.bin", {})).Add(StoredMember("small.txt", ToBytes("small"))).Build();
    const size_t hole = builder.localOffsets[0] + 30 + 7;
    const auto big = static_cast<uint32_t>(kBig);
    for (size_t at : {size_t{18}, size_t{22}}) Set32(bytes, builder.localOffsets[0] + at, big);
    for (size_t at : {size_t{20}, size_t{24}}) Set32(bytes, builder.centralOffset + at, big);
    Set32(bytes, builder.centralOffset + 46 + 7 + 42, builder.localOffsets[1] + big);
    Set32(bytes, builder.endOffset + 16, builder.centralOffset + big);
    {
        std::ofstream out(HostPath(folder + "\\big.zip"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(hole));
        out.seekp(static_cast<std::streamoff>(hole + kBig));
        out.write(reinterpret_cast<const char*>(bytes.data() + hole), static_cast<std::streamsize>(bytes.size() - hole));
    }
    const std::string host = HostPath(folder + "\\big.zip");
    const TRun list = Stubzip({"list", host});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("big.bin\t2300000000\t2300000000"), std::string::npos) << list.out;
    const TRun cat = Stubzip({"cat", host, "small.txt"});
    EXPECT_EQ(cat.out, "small") << cat.err;
    ForceDirectories(folder + "\\dest");
    const TRun extract = Stubzip({"extract", host, HostPath(folder + "\\dest"), "small.txt"});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(Text(ReadWholeFile(folder + "\\dest\\small.txt")), "small");
    fs::remove(HostPath(folder + "\\big.zip"), ignored);
}

// Messages that say what was found, not what the archive code guessed.
TEST(StubzipDirectory, MessagesSayWhatWasFound) {
    ZipMember strong = StoredMember("strong.bin", ToBytes("ciphertext"));
    strong.flags = 0x41;
    ZipMember locked = StoredMember("locked.txt", ToBytes("locked"));
    locked.password = "secret";
    Bytes noEnd = {'P', 'K', 3, 4};
    noEnd.resize(300, 'x');
    struct TCase {
        const char* label;
        Bytes archive;
        std::vector<std::string> command;
        int status;
        std::string said;
    };
    const TCase cases[] = {
        {"strong encryption, right password", ZipBuilder().Add(strong).Build(), {"test", "-p", "secret"}, 1,
         "strong.bin: encrypted with PKWARE's strong encryption, which is not supported"},
        {"password needed, none given", ZipBuilder().Add(locked).Build(), {"test"}, 1,
         "locked.txt: a password is required (give it with -p)"},
        {"password needed, a wrong one given", ZipBuilder().Add(locked).Build(), {"test", "-p", "guess"}, 1,
         "locked.txt: wrong password"},
        {"no end record, batch face", noEnd, {"test"}, 2, "no end of central directory record"},
        {"no end record, catalogue face", noEnd, {"list"}, 2, "no end of central directory record"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string archive = ScratchDir("messages found") + "\\a.zip";
        WriteWholeFile(archive, c.archive);
        std::vector<std::string> args = {c.command.front(), HostPath(archive)};
        args.insert(args.end(), c.command.begin() + 1, c.command.end());
        const TRun run = Stubzip(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
}

}  // namespace
