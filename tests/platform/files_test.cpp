// The file layer: paths in Windows form, streams over files, folders, times
// and attributes.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "support/test_support.h"

TEST(Files, CreateWriteReadSeekAndSize) {
    // The writer lives in its own block, so it is destroyed before the same path is opened for
    // reading.
    const std::string path = ScratchDir("io") + "\\a.bin";
    {
        TFileStream out(path, fmCreate);
        out.WriteBuffer("hello world", 11);
    }
    TFileStream in(path, fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(in.Size(), 11);
    char buffer[5] = {};
    // Offset 6 skips "hello " and leaves exactly five of the 11 bytes, so the read that follows
    // ends at the end of the file.
    in.Seek(6, TSeekOrigin::Beginning);
    in.ReadBuffer(buffer, 5);
    EXPECT_EQ(std::string(buffer, 5), "world");
    // At the end of the file Read reports how much it got, here 0, while ReadBuffer must fill the
    // whole request and throws when it can't.
    EXPECT_EQ(in.Read(buffer, 5), 0);
    EXPECT_THROW(in.ReadBuffer(buffer, 1), EReadError);
}

TEST(Files, OpenErrorsAreTheirOwnClasses) {
    const std::string dir = ScratchDir("missing");
    // Opening and creating fail with separate classes, so a caller can tell them apart. The second
    // case also shows that fmCreate does not make missing folders.
    EXPECT_THROW(TFileStream(dir + "\\nothing.bin", fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir + "\\no\\such\\folder\\x.bin", fmCreate), EFCreateError);
}

TEST(Files, ForceDirectoriesExistsDeleteRename) {
    const std::string dir = ScratchDir("tree");
    const std::string deep = dir + "\\one\\two\\three";
    // One call has to provide the whole chain one\two\three, not just the last level.
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    // A folder does not count as a file, although the path exists.
    EXPECT_FALSE(FileExists(deep));
    WriteWholeFile(deep + "\\f.txt", ToBytes("x"));
    EXPECT_TRUE(FileExists(deep + "\\f.txt"));
    WriteWholeFile(deep + "\\g.txt", ToBytes("y"));
    // Renaming onto an existing name replaces that file: f.txt held "x" and afterwards holds the
    // "y" of g.txt.
    EXPECT_TRUE(RenameFile(deep + "\\g.txt", deep + "\\f.txt"));
    EXPECT_EQ(ReadWholeFile(deep + "\\f.txt"), ToBytes("y"));
    EXPECT_TRUE(RemoveFile(deep + "\\f.txt"));
    EXPECT_FALSE(FileExists(deep + "\\f.txt"));
}

// The date takes the high word, (41 << 9 | 3 << 5 | 4) = 0x5264, and the time the low word, (12 <<
// 11 | 34 << 5 | 28) = 0x645C. The format counts seconds in steps of two, so 56 is stored as 28;
// an odd second could not come back unchanged.
TEST(Files, DateRoundTripsThroughDosFormat) {
    const std::string path = ScratchDir("date") + "\\d.txt";
    WriteWholeFile(path, ToBytes("x"));
    // 2021-03-04 12:34:56 in MS-DOS form.
    const int32_t stamp = static_cast<int32_t>((((2021 - 1980) << 9 | 3 << 5 | 4) << 16) | (12 << 11 | 34 << 5 | 28));
    {
        // The date is set through a handle open for writing and read back through a new one, so
        // the value compared comes from the file.
        TFileStream f(path, fmOpenReadWrite);
        EXPECT_TRUE(FileSetDate(f.Handle(), stamp));
    }
    TFileStream f(path, fmOpenRead);
    EXPECT_EQ(FileGetDate(f.Handle()), stamp);
}

TEST(Files, ReadOnlyAttribute) {
    const std::string path = ScratchDir("attr") + "\\r.txt";
    WriteWholeFile(path, ToBytes("x"));
    EXPECT_TRUE(FileSetAttr(path, faReadOnly));
    EXPECT_TRUE(FileGetAttr(path) & faReadOnly);
    // FileSetAttr replaces the whole set of attributes: setting faArchive alone is what clears
    // faReadOnly.
    EXPECT_TRUE(FileSetAttr(path, faArchive));
    EXPECT_FALSE(FileGetAttr(path) & faReadOnly);
}

// The code pages of the portable build and of an English Windows: OEM 437,
// ANSI 1252.
TEST(Files, CodePageTextBecomesUtf8) {
    // An empty oem or ansi field means that the code page has no byte for the character, and the
    // loop skips that conversion.
    struct Case {
        std::string oem, ansi, utf8;
    };
    // The literals are split after the hex escapes because "b" and "e" are hex digits too:
    // unsplit, "\x81ber" would be read as one escape, \x81be, and an "r".
    const Case cases[] = {
        {"plain name.txt", "plain name.txt", "plain name.txt"},
        {"\x81" "ber", "\xFC" "ber", "\xC3\xBC" "ber"},                // u with diaeresis
        {"Stra\xE1" "e", "Stra\xDF" "e", "Stra\xC3\x9F" "e"},           // sharp s
        {"\xE4", "", "\xCE\xA3"},                                       // capital sigma: no ANSI byte
        {"", "\x80", "\xE2\x82\xAC"},                                   // euro sign: no OEM byte
    };
    for (const Case& c : cases) {
        if (!c.oem.empty()) {
            EXPECT_EQ(OemNameToUtf8(c.oem), c.utf8) << c.utf8;
        }
        if (!c.ansi.empty()) {
            EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8) << c.utf8;
        }
    }
    EXPECT_EQ(AnsiUpperCase("eula.txt"), "EULA.TXT");
}

// The installer's own folders: new each time, never one that exists, and
// nothing when the parent can't hold one.
TEST(Files, CreateOwnFolderMakesANewFolderEachTime) {
    const std::string parent = ScratchDir("own");
    const std::string first = CreateOwnFolder(parent, "setup-");
    const std::string second = CreateOwnFolder(parent, "setup-");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.starts_with(parent + "\\setup-")) << first;
    // The length is the parent's plus a backslash (1), "setup-" (6), 16 generated characters and
    // the closing backslash (1).
    EXPECT_EQ(first.size(), parent.size() + 1 + 6 + 16 + 1) << first;
    EXPECT_EQ(first.back(), '\\');
    EXPECT_TRUE(DirectoryExists(first));
    // A missing parent is not created; the failure is reported as an empty string, not as an
    // exception.
    EXPECT_EQ(CreateOwnFolder(parent + "\\missing\\deeper", "setup-"), "");
}

// RemoveLink removes links alone, and of a link only the link itself.
TEST(Files, LinksAreToldFromFilesAndFoldersAndRemovedByThemselves) {
    const std::string dir = ScratchDir("links");
    ForceDirectories(dir + "\\folder");
    const std::string file = dir + "\\file.txt";
    // The temporary stream is destroyed at the end of this statement, so no handle to the file is
    // held during the checks below.
    TFileStream(file, fmCreate).WriteBuffer("x", 1);
    EXPECT_FALSE(IsLink(file));
    EXPECT_FALSE(IsLink(dir + "\\folder"));
    EXPECT_FALSE(IsLink(dir + "\\absent"));
    // RemoveLink must refuse a plain file, a real folder and an absent path; the two existence
    // checks after it prove that refusing deleted nothing.
    EXPECT_FALSE(RemoveLink(file));
    EXPECT_FALSE(RemoveLink(dir + "\\folder"));
    EXPECT_FALSE(RemoveLink(dir + "\\absent"));
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(DirectoryExists(dir + "\\folder"));
#ifndef _WIN32
    // Links are made under Wine by the end-to-end cases.
    unlink(HostPath(dir + "\\link").c_str());  // from an earlier run
    ASSERT_EQ(symlink(HostPath(dir + "\\folder").c_str(), HostPath(dir + "\\link").c_str()), 0);
    EXPECT_TRUE(IsLink(dir + "\\link"));
    EXPECT_TRUE(DirectoryExists(dir + "\\link")) << "the link itself is followed by the other calls";
    EXPECT_EQ(ResolvedPath(dir + "\\link"), ResolvedPath(dir + "\\folder"));
    EXPECT_TRUE(RemoveLink(dir + "\\link"));
    EXPECT_FALSE(IsLink(dir + "\\link"));
    // The folder must outlive the link that pointed to it.
    EXPECT_TRUE(DirectoryExists(dir + "\\folder"));
#endif
}

// The system's own name of a folder, whichever way it is spelt.
TEST(Files, ResolvedPathIsTheSystemsNameOfAFolder) {
    const std::string dir = ScratchDir("resolved");
    ForceDirectories(dir + "\\folder\\inner");
    const std::string folder = ResolvedPath(dir + "\\folder");
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(folder.ends_with("\\folder")) << folder;
    // A trailing backslash, a ".." step and a "." step all have to resolve to the same string, so
    // that resolved paths can be compared as text.
    EXPECT_EQ(ResolvedPath(dir + "\\folder\\"), folder);
    EXPECT_EQ(ResolvedPath(dir + "\\folder\\inner\\.."), folder);
    EXPECT_EQ(ResolvedPath(dir + "\\.\\folder"), folder);
    EXPECT_EQ(ResolvedPath(dir + "\\absent"), "");
}
