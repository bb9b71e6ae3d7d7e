// stubzip against archives made to hurt: each row builds a small archive,
// runs one command in-process and checks the exit status, that the messages
// name the member and what was wrong with it, what lies in the destination
// afterwards (nothing partial, nothing temporary) and that nothing beside the
// destination was made or changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "archive/format/crc32.h"
#include "platform/files.h"
#include "stubzip_run.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;

// Builds small damaged or misleading zip archives in memory, runs a stubzip command on each and
// compares exit status, messages and files on disk with a table row. A row's archive function
// makes the bytes, often by building a well-formed archive with ZipBuilder and then overwriting
// header fields at the offsets the builder recorded. The first test puts dest beside a victim
// folder, so a file written outside dest shows up as an extra or changed one. The second test
// checks the message for an archive that does not exist.
ZipMember Stored(const std::string& name, const std::string& text) { return StoredMember(name, ToBytes(text)); }

// A member whose data is one stored Deflate block, method 8.
ZipMember Deflated(const std::string& name, const Bytes& plain) {
    // Only data and method are replaced below; the other fields stay as StoredMember set them for
    // the plain bytes.
    ZipMember m = StoredMember(name, plain);
    // A stored block has a 16-bit length, so plain can be at most 65535 bytes long.
    const auto n = static_cast<uint16_t>(plain.size());
    // 0x01 marks a final block of the stored type; the length and its complement follow, low byte
    // first. Ten bytes of text give 01 0A 00 F5 FF.
    m.data = {0x01, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(~n),
              static_cast<uint8_t>(~n >> 8)};
    m.data.insert(m.data.end(), plain.begin(), plain.end());
    m.method = 8;
    return m;
}

// Makes repeatable test data. The i * 13 part repeats every 256 bytes; the i >> 9 part shifts it
// by one every 512, so data[0] is 0 but data[512] is 1 and neighbouring 512-byte blocks differ.
Bytes Pattern(size_t size) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
    return data;
}

// Overwrites four bytes in place, low byte first as zip headers store them. The length stays the
// same, so offsets recorded by the builder remain valid; at + 3 must lie inside bytes.
void Set32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}
void Set16(Bytes& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// The offset of the central header of member i (names without extra or comment).
size_t CentralHeaderAt(const ZipBuilder& builder, const Bytes& bytes, size_t i) {
    // The builder's offsets are read here, so callers run Build first and pass the bytes it
    // returned.
    size_t at = builder.centralOffset;
    // A central header is 46 fixed bytes plus the name, whose length is the 16-bit field at 28.
    // With "one.txt" first, the second header starts 46 + 7 = 53 bytes after the first.
    for (size_t k = 0; k < i; ++k) at += 46 + (bytes[at + 28] | bytes[at + 29] << 8);
    return at;
}

// For rows whose defect fits in the member fields. Rows that patch the finished bytes keep their
// own ZipBuilder, because they need its offsets afterwards.
Bytes Build(std::initializer_list<ZipMember> members) {
    ZipBuilder builder;
    for (const ZipMember& m : members) builder.Add(m);
    return builder.Build();
}

// Every file below folder, relative, with its bytes.
std::map<std::string, Bytes> FilesBelow(const std::string& folder) {
    std::map<std::string, Bytes> files;
    const fs::path root(HostPath(folder));
    // A missing folder gives the same empty map as an empty one.
    if (!fs::exists(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Folders are not recorded, so victim and dest do not appear as entries of their own.
        if (!entry.is_regular_file()) continue;
        // Forward slashes on each platform, so that keys match literals such as
        // "victim/victim.txt".
        std::string relative = entry.path().lexically_relative(root).generic_string();
        files[relative] = ReadWholeFile(FromHostPath(entry.path().string()));
    }
    return files;
}

// One row of the table: how to make the archive, what to run on it and what must be true
// afterwards. Rows are filled by position, so the order of the fields matters.
struct THostileCase {
    const char* label;
    // Called when the row runs, not when the table is set up.
    std::function<Bytes()> archive;
    // The command and its arguments after the archive; "extract" gets the
    // destination folder first.
    std::vector<std::string> command;
    // In this table 0 goes with success, with or without a warning, 1 with a member that failed,
    // and 2 with an archive refused as a whole.
    int status;
    // Texts every one of which the messages (standard error) must hold.
    std::vector<std::string> said;
    // The destination's files afterwards, with their contents.
    std::map<std::string, std::string> inside;
    // Files put into the destination before the run (they count as inside).
    std::map<std::string, std::string> before = {};
    // With more than one run, only the last run's status and messages are checked.
    int runs = 1;
};

const char* const kUnsafe = "unsafe name refused";

const THostileCase kCases[] = {
    // 1. Names that climb out of the destination, with and without a drive.
    {"drive and parent step, backslash", [] { return Build({Stored("C:..\\x", "out"), Stored("ok.txt", "ok")}); },
     {"extract"}, 1, {"C:../x: ", kUnsafe}, {{"ok.txt", "ok"}}},
    {"drive and parent step, slash", [] { return Build({Stored("c:../x", "out"), Stored("ok.txt", "ok")}); },
     {"extract"}, 1, {"c:../x: ", kUnsafe}, {{"ok.txt", "ok"}}},
    {"drive, parent step, sub-folder", [] { return Build({Stored("C:..\\sub\\x", "out")}); }, {"extract"}, 1,
     {"C:../sub/x: ", kUnsafe}, {}},
    {"drive, parent step, existing sibling file",
     [] { return Build({Stored("C:../victim/victim.txt", "replaced")}); }, {"extract"}, 1,
     {"C:../victim/victim.txt: ", kUnsafe}, {}},
    {"parent step in the middle", [] { return Build({Stored("a/../../up.txt", "up")}); }, {"extract"}, 1,
     {"a/../../up.txt: ", kUnsafe}, {}},
    {"parent-step folder entry", [] { return Build({Stored("../evil/", "")}); }, {"extract"}, 1,
     {"../evil/: ", kUnsafe}, {}},
    // 7. Names Windows would take for a device, a stream or another name.
    {"device name", [] { return Build({Stored("CON", "c"), Stored("ok.txt", "ok")}); }, {"extract"}, 1,
     {"CON: ", kUnsafe}, {{"ok.txt", "ok"}}},
    {"device name with extension", [] { return Build({Stored("nul.txt", "n")}); }, {"extract"}, 1,
     {"nul.txt: ", kUnsafe}, {}},
    {"device name as a folder", [] { return Build({Stored("dir/Aux/x.txt", "a")}); }, {"extract"}, 1,
     {"dir/Aux/x.txt: ", kUnsafe}, {}},
    {"numbered device", [] { return Build({Stored("com1.log", "c"), Stored("com10.log", "fine")}); }, {"extract"}, 1,
     {"com1.log: ", kUnsafe}, {{"com10.log", "fine"}}},
    {"alternate data stream", [] { return Build({Stored("file.txt:stream", "s")}); }, {"extract"}, 1,
     {"file.txt:/stream: ", kUnsafe}, {}},
    {"trailing dot", [] { return Build({Stored("name.", "d")}); }, {"extract"}, 1, {"name.: ", kUnsafe}, {}},
    {"trailing space", [] { return Build({Stored("dir /name", "d")}); }, {"extract"}, 1, {"dir /name: ", kUnsafe},
     {}},
    // 2. Members that share their data.
    {"member data covers the next member",
     [] {
         ZipBuilder builder;
         builder.Add(StoredMember("a.bin", Pattern(100))).Add(StoredMember("b.bin", Pattern(50)));
         Bytes bytes = builder.Build();
         const size_t a = CentralHeaderAt(builder, bytes, 0);
         // The new size is a.bin's own 100 bytes, b.bin's local header of 30, its name of 5 and
         // its data of 50. Offsets 20 and 24 are the compressed and uncompressed sizes, kept equal
         // because the member is stored.
         Set32(bytes, a + 20, 100 + 30 + 5 + 50);  // a.bin's data now runs over b.bin
         Set32(bytes, a + 24, 100 + 30 + 5 + 50);
         return bytes;
     },
     {"extract"}, 2, {"Overlapped entries", "a.bin and b.bin"}, {}},
    {"two central headers, one local header",
     [] {
         ZipBuilder builder;
         builder.Add(Stored("one.txt", "1")).Add(Stored("two.txt", "2"));
         Bytes bytes = builder.Build();
         // Offset 42 holds the local header's position, so both directory entries now lead to
         // one.txt's local header.
         Set32(bytes, CentralHeaderAt(builder, bytes, 1) + 42, builder.localOffsets[0]);
         return bytes;
     },
     {"test"}, 2, {"Overlapped entries", "one.txt and two.txt"}, {}},
    {"overlap, catalogue face",
     [] {
         ZipBuilder builder;
         builder.Add(Stored("one.txt", "1")).Add(Stored("two.txt", "2"));
         Bytes bytes = builder.Build();
         Set32(bytes, CentralHeaderAt(builder, bytes, 1) + 42, builder.localOffsets[0]);
         return bytes;
     },
     {"list"}, 2, {"overlap", "one.txt and two.txt"}, {}},
    // 3. Failures that were reported as success.
    {"unknown method, CRC 0",
     [] {
         ZipMember odd = Stored("odd.bin", "xyz");
         odd.method = 99;
         // Zero is also the CRC of no data at all. A reader that skipped the method and produced
         // nothing would find size and CRC in agreement, so the method itself has to cause the
         // failure.
         odd.crc = 0;
         odd.uncompressedSize = 0;
         return Build({odd, Stored("ok.txt", "ok")});
     },
     {"extract"}, 1, {"odd.bin: AES encryption is not supported"}, {{"ok.txt", "ok"}}},
    {"unknown method, CRC 0, test",
     [] {
         ZipMember odd = Stored("odd.bin", "xyz");
         odd.method = 99;
         odd.crc = 0;
         odd.uncompressedSize = 0;
         return Build({odd});
     },
     {"test"}, 1, {"odd.bin: AES encryption is not supported"}, {}},
    {"data longer than declared, CRC of the part",
     [] {
         ZipMember cut = StoredMember("cut.bin", Pattern(100 * 1024));
         cut.uncompressedSize = 32768;
         // The CRC matches the first 32768 of 102400 bytes. Stopping at the declared size would
         // look like success; only the surplus data gives the mismatch away.
         cut.crc = Crc32Of(cut.data.data(), 32768);
         return Build({cut});
     },
     {"extract"}, 1, {"cut.bin: size differs from the header"}, {}},
    {"data shorter than declared, CRC of what there is",
     [] {
         ZipMember shorter = Deflated("short.txt", ToBytes("ten bytes!"));
         // Ten bytes unpack where 5000 are declared, so the size comparison has to catch it.
         shorter.uncompressedSize = 5000;
         return Build({shorter});
     },
     {"test"}, 1, {"short.txt: size differs from the header"}, {}},
    {"data longer than declared, catalogue face",
     [] {
         ZipMember longer = Deflated("long.txt", Pattern(3000));
         longer.uncompressedSize = 100;
         return Build({longer});
     },
     {"cat", "long.txt"}, 1, {"long.txt: failed", "size differs from the header"}, {}},
    {"end record counts fewer entries than the directory holds",
     [] {
         ZipBuilder builder;
         builder.Add(Stored("a.txt", "a")).Add(Stored("b.txt", "b")).Add(Stored("c.txt", "c"));
         Bytes bytes = builder.Build();
         // The end record holds the entry count twice, at 8 and 10. Both are lowered to 2, so they
         // agree with each other and differ only from the three headers present.
         Set16(bytes, builder.endOffset + 8, 2);
         Set16(bytes, builder.endOffset + 10, 2);
         return bytes;
     },
     {"extract"}, 0, {"warning: the end record counts 2 entries, the central directory holds 3"},
     {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}}},
    {"wrong directory offset",
     [] {
         ZipBuilder builder;
         builder.Add(Stored("a.txt", "a")).Add(Stored("b.txt", "b"));
         Bytes bytes = builder.Build();
         // Offset 16 is where the directory is said to start. The test command is still expected
         // to check both members, with a warning.
         Set32(bytes, builder.endOffset + 16, 5);
         return bytes;
     },
     {"test"}, 0, {"warning: the central directory cannot be read", "2 of 2"}, {}},
    {"wrong directory offset, catalogue face",
     [] {
         ZipBuilder builder;
         builder.Add(Stored("a.txt", "a"));
         Bytes bytes = builder.Build();
         // The directory offset now points at the end record itself, where no central header
         // stands; list is expected to refuse the archive.
         Set32(bytes, builder.endOffset + 16, builder.endOffset);
         return bytes;
     },
     {"list"}, 2, {"not a PKZip file"}, {}},
    {"folder entry with data", [] { return Build({Stored("dir/", "hidden data")}); }, {"extract"}, 1,
     {"dir/: folder entry carries data"}, {}},
    {"folder entry with data, test", [] { return Build({Stored("dir/", "hidden data")}); }, {"test"}, 1,
     {"dir/: folder entry carries data"}, {}},
    {"folder entry over a file", [] { return Build({Stored("sub/", "")}); }, {"extract"}, 1,
     {"sub/: cannot create"}, {{"sub", "a file"}}, {{"sub", "a file"}}},
    // 5. One bad member fails alone.
    {"data past the end of the file",
     [] {
         ZipBuilder builder;
         builder.Add(Stored("good.txt", "good")).Add(StoredMember("last.bin", Pattern(1000)));
         Bytes bytes = builder.Build();
         // Only last.bin's central header is changed, to a size far beyond the end of the archive;
         // good.txt must still come out.
         Set32(bytes, CentralHeaderAt(builder, bytes, 1) + 20, 1000000);
         Set32(bytes, CentralHeaderAt(builder, bytes, 1) + 24, 1000000);
         return bytes;
     },
     {"extract"}, 1, {"last.bin: data missing"}, {{"good.txt", "good"}}},
    {"no local header where the directory points",
     [] {
         ZipBuilder builder;
         builder.Add(Stored("good.txt", "good")).Add(Stored("gone.txt", "gone"));
         Bytes bytes = builder.Build();
         Set32(bytes, CentralHeaderAt(builder, bytes, 1) + 42, 0x7FFFFF00);
         return bytes;
     },
     {"test"}, 1, {"gone.txt: data missing", "1 of 2"}, {}},
    // 6. The faces agree.
    {"method 264 is not Deflate, catalogue face",
     [] {
         ZipMember odd = Deflated("odd.txt", ToBytes("looks deflated"));
         // 264 is 0x108, whose low byte is 8. A method cut down to one byte would pass for
         // Deflate, and the data here would even unpack.
         odd.method = 264;
         return Build({odd});
     },
     {"cat", "odd.txt"}, 1, {"odd.txt: failed", "unsupported compression method"}, {}},
    {"comment full of end-record signatures",
     [] {
         std::string comment;
         // Each round adds 4 + 18 = 22 bytes, the size of an end record without comment, so a
         // search from the end meets 40 false records first. None fits: round 0 claims a comment
         // of 0 bytes while 39 * 22 = 858 follow it.
         for (int i = 0; i < 40; ++i) comment += std::string("PK\x05\x06", 4) + std::string(18, static_cast<char>(i));
         return ZipBuilder().Add(Stored("a.txt", "a")).Comment(comment).Build();
     },
     {"list"}, 0, {}, {}},
    {"comment full of end-record signatures, batch face",
     [] {
         std::string comment;
         for (int i = 0; i < 40; ++i) comment += std::string("PK\x05\x06", 4) + std::string(18, static_cast<char>(i));
         return ZipBuilder().Add(Stored("a.txt", "a")).Comment(comment).Build();
     },
     {"extract"}, 0, {}, {{"a.txt", "a"}}},
    // 8. A second run over the same folder replaces read-only files.
    {"read-only member extracted twice",
     [] {
         ZipMember locked = Stored("locked.txt", "locked");
         // The first run leaves a read-only file behind, which the second run has to replace.
         locked.externalAttributes = faReadOnly | faArchive;
         return Build({locked});
     },
     {"extract"}, 0, {"1 of 1"}, {{"locked.txt", "locked"}}, {}, 2},
};

TEST(StubzipHostile, EveryCaseFailsByNameAndLeavesNothingBehind) {
    for (const THostileCase& c : kCases) {
        SCOPED_TRACE(c.label);
        const std::string folder = ScratchDir(c.label);
        std::error_code ignored;
        // Clears what an earlier run of the test left, since the checks below compare complete
        // file listings.
        fs::remove_all(HostPath(folder), ignored);
        ForceDirectories(folder + "\\victim");
        ForceDirectories(folder + "\\dest");
        WriteWholeFile(folder + "\\victim\\victim.txt", ToBytes("victim"));
        for (const auto& [name, text] : c.before) WriteWholeFile(folder + "\\dest\\" + name, ToBytes(text));
        const std::string archive = folder + "\\a.zip";
        WriteWholeFile(archive, c.archive());

        // Builds command, archive, destination for extract only, then the remaining arguments:
        // {"cat", "odd.txt"} becomes cat, a.zip, odd.txt.
        std::vector<std::string> args = {c.command.front(), HostPath(archive)};
        if (c.command.front() == "extract") args.push_back(HostPath(folder + "\\dest"));
        args.insert(args.end(), c.command.begin() + 1, c.command.end());
        TRun run;
        for (int i = 0; i < c.runs; ++i) run = Stubzip(args);

        EXPECT_EQ(run.status, c.status) << run.err << run.out;
        // Each text may appear in either stream.
        for (const std::string& text : c.said)
            EXPECT_NE((run.err + run.out).find(text), std::string::npos) << "missing: " << text << "\n" << run.err;
        std::map<std::string, Bytes> inside;
        for (const auto& [name, text] : c.inside) inside[name] = ToBytes(text);
        // The maps must be equal, so a missing file, a partial one or a leftover temporary one
        // fails the row.
        EXPECT_EQ(FilesBelow(folder + "\\dest"), inside);
        auto all = FilesBelow(folder);
        // Drops the entries whose path starts with dest/, which were compared above.
        std::erase_if(all, [](const auto& file) { return file.first.rfind("dest/", 0) == 0; });
        const std::map<std::string, Bytes> outside = {{"a.zip", ReadWholeFile(archive)},
                                                      {"victim/victim.txt", ToBytes("victim")}};
        EXPECT_EQ(all, outside);
        // Takes the read-only attribute off again, as it can keep remove_all from deleting the
        // file on Windows. In rows without locked.txt the result does not matter.
        FileSetAttr(folder + "\\dest\\locked.txt", faArchive);
    }
}

}  // namespace

namespace {

// An archive that cannot be opened is named as the command line gave it,
// in the message of every command, not in the archive code's own form.
TEST(StubzipMessages, NameAnArchiveThatCannotBeOpenedAsGiven) {
    // Kept in host form, because the message must quote exactly the text passed on the command
    // line.
    const std::string given = HostPath(ScratchDir("messages") + "\\missing.zip");
    const std::vector<std::vector<std::string>> commands = {
        {"list", given}, {"cat", given, "a.txt"}, {"test", given}, {"extract", given, HostPath(ScratchDir("messages"))}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command.front());
        const TRun run = Stubzip(command);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("Cannot open file \"" + given + "\""), std::string::npos) << run.err;
    }
}

}  // namespace
