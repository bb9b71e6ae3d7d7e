// The batch extractor's catalogue: end record search, recoveries, sorted
// views, accessors, property rules and the selection of a run.
#include <gtest/gtest.h>

#include <set>

#include "archive/batch/batch_unzip.h"
#include "platform/buffered_file_stream.h"
#include "batch_helpers.h"
#include "platform/files.h"

namespace {

// Builds small archives in memory, patches single bytes where damage is wanted, writes them to a
// scratch folder and checks what TBatchUnZip makes of them. The usual path is SetZipName, then
// ReadCatalogue, then a comparison of the entries, for which ViewNames lists full names in the
// order of the current view. Modes and handlers are set before the call they should influence,
// since reading or extracting is what consults them. A few tests use ready-made fixtures and skip
// without them, and two work directly on the classes TSortedZip and TLongNameFileStream.
std::vector<std::string> ViewNames(const TBatchUnZip& zip) {
    std::vector<std::string> names;
    for (int i = 0; i < zip.EntryCount(); ++i) names.push_back(zip.Entry(i).FullName());
    return names;
}

// One member lies in a folder and is stored with a forward slash, so a test can see it come back
// as "b\c.txt". No archive comment is given, so the end record is exactly the last 22 bytes.
Bytes ThreeMembers() {
    return ZipBuilder()
        .Add(StoredMember("a.txt", ToBytes("alpha")))
        .Add(StoredMember("b/c.txt", ToBytes("charlie")))
        .Add(StoredMember("d.txt", ToBytes("delta")))
        .Build();
}

TEST(BatchCatalogue, EmptyTinyAndForeignFiles) {
    const std::string dir = ScratchDir("files");
    TBatchUnZip zip;
    // A file of zero bytes counts as an archive without entries: nothing is thrown, whereas the
    // ten bytes further down make the next operation fail.
    zip.SetZipName(WriteArchive(dir, "empty.zip", {}));
    zip.ReadCatalogue();
    EXPECT_EQ(zip.EntryCount(), 0);

    // No end record: absorbed by ReadCatalogue, raised by the next operation.
    const std::string tiny = WriteArchive(dir, "tiny.zip", Bytes(10, 'x'));
    // Ten bytes cannot hold even the smallest end record, which takes 22. With the default mode
    // the name is kept, so the failure can still surface later in UnZipFiles.
    zip.SetZipName(tiny);
    zip.ReadCatalogue();
    EXPECT_EQ(zip.EntryCount(), 0);
    EXPECT_EQ(zip.ZipName(), tiny);
    EXPECT_THROW(zip.UnZipFiles(), EIncompleteZip);

    // In this mode ReadCatalogue itself raises the error and also forgets the name, so a caller
    // has to assign a name again before going on.
    zip.IncompleteZipMode = izAssumeNotAZip;
    zip.SetZipName(WriteArchive(dir, "text.zip", ToBytes(std::string(200, 'y'))));
    EXPECT_THROW(zip.ReadCatalogue(), ENotAZipFile);
    EXPECT_EQ(zip.ZipName(), "");

    zip.IncompleteZipMode = izAssumeBad;  // nothing to scan either
    zip.SetZipName(WriteArchive(dir, "text2.zip", ToBytes(std::string(200, 'y'))));
    EXPECT_THROW(zip.ReadCatalogue(), EBadZipFile);
    EXPECT_EQ(zip.EntryCount(), 0);

    // Assigning a path does not touch the file; only ReadCatalogue opens it, which is why the
    // error is expected there and not from SetZipName.
    zip.SetZipName(dir + "\\missing.zip");
    EXPECT_THROW(zip.ReadCatalogue(), EFOpenError);
}

TEST(BatchCatalogue, IncompleteHandlerMayChooseTheScan) {
    const Bytes whole = ThreeMembers();
    // Without a comment the end record is 22 bytes long, so this cut removes it alone and leaves
    // the local headers and the central directory whole.
    const Bytes archive(whole.begin(), whole.end() - 22);  // no end record
    TBatchUnZip zip;
    int calls = 0;
    // The mode comes in by reference, and what the handler leaves in it decides what happens next.
    // Choosing izAssumeBad makes the reader gather the members from what is left, where the
    // default mode would give an empty catalogue.
    zip.OnInCompleteZip = [&](TBatchUnZip&, TIncompleteZipMode& mode) {
        ++calls;
        mode = izAssumeBad;
    };
    zip.SetZipName(WriteArchive(ScratchDir("handler"), "cut.zip", archive));
    zip.ReadCatalogue();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ViewNames(zip), (std::vector<std::string>{"a.txt", "b\\c.txt", "d.txt"}));
}

TEST(BatchCatalogue, EndRecordSearchReachesTheLongestComment) {
    const std::string dir = ScratchDir("comment");
    TBatchUnZip zip;
    // The comment length is a 16-bit field, so 65535 is its maximum. The end record then starts 22
    // + 65535 = 65557 bytes before the end of the file, the farthest place a valid archive can put
    // it.
    const std::string comment(65535, 'c');
    zip.SetZipName(WriteArchive(dir, "long.zip", ZipBuilder().Add(StoredMember("x", ToBytes("1"))).Comment(comment).Build()));
    zip.ReadCatalogue();
    EXPECT_EQ(zip.EntryCount(), 1);
    EXPECT_EQ(zip.ArchiveComment(), comment);

    Bytes far = ZipBuilder().Add(StoredMember("x", ToBytes("1"))).Build();
    // One byte beyond the case above is already out of reach: the search gives up, and in the
    // default mode that shows as an empty catalogue, not as an exception.
    far.insert(far.end(), 65536, 0);  // the end record now lies 65558 bytes from the end
    zip.SetZipName(WriteArchive(dir, "far.zip", far));
    zip.ReadCatalogue();
    EXPECT_EQ(zip.EntryCount(), 0);
}

TEST(BatchCatalogue, EntryNamesFoldersAndComments) {
    ZipMember banner = StoredMember("media/banner.bmp", ToBytes("BM"));
    banner.comment = "the banner";
    TBatchUnZip zip;
    zip.SetZipName(WriteArchive(ScratchDir("names"), "n.zip",
                                ZipBuilder().Add(banner).Add(StoredMember("c:x.txt", ToBytes("x"))).Build()));
    zip.ReadCatalogue();
    ASSERT_EQ(zip.EntryCount(), 2);
    EXPECT_EQ(zip.EntryName(0), "banner.bmp");
    EXPECT_EQ(zip.Entry(0).Directory, "media\\");
    // The length covers folder and name together: "media/" has 6 characters and "banner.bmp" has
    // 10. Turning the slash into a backslash does not change it.
    EXPECT_EQ(zip.Entry(0).NameLength, 16);
    EXPECT_EQ(zip.EntryComment(0), "the banner");
    EXPECT_EQ(zip.EntryComment(1), "");
    EXPECT_EQ(zip.Entry(1).Directory, "c:\\");  // a colon splits too, and gains a backslash
    EXPECT_EQ(zip.EntryName(1), "x.txt");
    // EXPECT_THROW would check the type only; catching by hand lets the text with the offending
    // index be compared too. With two entries, index 2 is the first one past the end.
    try {
        zip.EntryName(2);
        FAIL() << "no list error";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "Index 2 is out of range");
    }
    EXPECT_THROW(zip.EntryComment(-1), EListError);
}

TEST(BatchCatalogue, TimeStampsAreClamped) {
    // The fields are DOS stamps. A date holds the years since 1980 from bit 9, the month from bit
    // 5 and the day below; a time holds the hour from bit 11, the minute from bit 5 and the
    // seconds halved. The expected value has the date in its upper 16 bits and the time in its
    // lower 16.
    struct TCase {
        uint16_t date, time;
        uint32_t expected;
    };
    // Each part is clamped on its own, without a look at the calendar. In the fifth case year 125
    // becomes 119 (2099), month 13 becomes 12 and day 0 becomes 1. A day of 31 is in range for any
    // month, so 31 February passes unchanged.
    const TCase cases[] = {
        {0x0000, 0x0000, 0x00210000},                      // no date: 1 January 1980
        {0x5A21, 31u << 11 | 5u << 5 | 3, 0x5A21u << 16 | 23u << 11 | 5u << 5 | 3},  // hour 31 -> 23
        {0x5A21, 0x6000, 0x5A216000},                      // valid: bit for bit
        {0x5A21, 12u << 11 | 63u << 5 | 31, 0x5A21u << 16 | 12u << 11 | 59u << 5 | 29},  // 59 s is stored as 58
        {static_cast<uint16_t>(125u << 9 | 13u << 5 | 0), 0, (119u << 9 | 12u << 5 | 1) << 16},  // 2105-13-00
        {static_cast<uint16_t>(44u << 9 | 2u << 5 | 31), 0, (44u << 9 | 2u << 5 | 31) << 16},  // 31 February stays
    };
    ZipBuilder builder;
    for (const TCase& c : cases) {
        std::string name = "f";
        // The loop variable is a reference into the array, so the pointer difference is the index
        // of the case. The names f0 to f5 keep entry i paired with case i when the stamps are
        // compared below.
        name += std::to_string(&c - cases);
        ZipMember m = StoredMember(name, ToBytes("z"));
        m.date = c.date;
        m.time = c.time;
        builder.Add(m);
    }
    TBatchUnZip zip;
    zip.SetZipName(WriteArchive(ScratchDir("stamps"), "t.zip", builder.Build()));
    zip.ReadCatalogue();
    ASSERT_EQ(zip.EntryCount(), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(zip.Entry(static_cast<int>(i)).TimeStamp, cases[i].expected) << "case " << i;
}

TEST(BatchCatalogue, ViewsFollowTheSortMode) {
    // Physical order: B.txt, a\c.txt, z\d.txt, e.txt; the central directory lists them differently.
    auto member = [](const std::string& name, size_t stored, size_t size, uint16_t date) {
        ZipMember m = StoredMember(name, Filled(stored, 1));
        // The declared size is overwritten after the member is made, so a compression rate can be
        // set up without compressing anything: 50 stored bytes against a declared 400 give 12.5
        // percent. Such members are fit for listing only, not for extraction.
        m.uncompressedSize = static_cast<uint32_t>(size);
        m.date = date;
        return m;
    };
    ZipBuilder builder;
    builder.Add(member("B.txt", 50, 100, 0x5A21))
        .Add(member("a/c.txt", 80, 100, 0x5A25))
        .Add(member("z/d.txt", 50, 400, 0x5A21))
        .Add(member("e.txt", 10, 100, 0x5A30));
    const Bytes plain = builder.Build();
    // The central directory now lists e.txt, a/c.txt, B.txt, z/d.txt while the data stays where it
    // was. A view that merely followed the directory would therefore differ from one that follows
    // the physical order.
    const Bytes archive = ReorderCentral(plain, builder.centralOffset, builder.endOffset, {3, 1, 0, 2});
    const std::string path = WriteArchive(ScratchDir("sort"), "s.zip", archive);

    struct TCase {
        TZipSortMode mode;
        std::vector<std::string> order;
    };
    // ByNone gives the physical order, and that is also the arrival order for ties: by
    // uncompressed size, B.txt, a\c.txt and e.txt all have 100 and stay in that sequence. Names
    // compare without regard to case, or B.txt would precede a\c.txt under ByName. ByFileName
    // ignores the folder. Dates, sizes and rates run from the largest down.
    const TCase cases[] = {
        {ByNone, {"B.txt", "a\\c.txt", "z\\d.txt", "e.txt"}},
        {ByName, {"a\\c.txt", "B.txt", "e.txt", "z\\d.txt"}},
        {ByFileName, {"B.txt", "a\\c.txt", "z\\d.txt", "e.txt"}},
        {ByDirectoryName, {"e.txt", "B.txt", "a\\c.txt", "z\\d.txt"}},  // equal folders: later arrivals first
        {ByDate, {"e.txt", "a\\c.txt", "B.txt", "z\\d.txt"}},           // ties keep arrival order
        {ByCompressedSize, {"a\\c.txt", "B.txt", "z\\d.txt", "e.txt"}},
        {ByUnCompressedSize, {"z\\d.txt", "B.txt", "a\\c.txt", "e.txt"}},
        {ByRate, {"a\\c.txt", "B.txt", "z\\d.txt", "e.txt"}},  // 80, 50, 13, 10 percent
    };
    for (const TCase& c : cases) {
        // A new object for each mode makes sure that the catalogue is read and sorted under that
        // mode and not carried over from the previous round.
        TBatchUnZip zip;
        zip.SortMode = c.mode;
        zip.SetZipName(path);
        zip.ReadCatalogue();
        EXPECT_EQ(ViewNames(zip), c.order) << "mode " << c.mode;
    }
}

TEST(BatchCatalogue, SortedListRules) {
    TSortedZip list(ByName, TDuplicates::Error, true);
    auto record = [](const std::string& name) {
        auto* r = new TZipHeaderInfo;
        r->SetStoredName(name);
        return r;
    };
    list.Add(record("b"));
    // "B" equals "b" for this list, as names compare without regard to case. The record is refused
    // in every call below, so it never passes to a list and the unique_ptr remains its owner.
    std::unique_ptr<TZipHeaderInfo> duplicate(record("B"));
    try {
        list.Add(duplicate.get());
        FAIL() << "duplicate accepted";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "Duplicate Object index");
    }
    try {
        // Writing to a chosen index could break the sort order, so a sorted list refuses it even
        // for index 0, which exists.
        list.Put(0, duplicate.get());
        FAIL() << "put accepted";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "Cannot <Put> an Object in a sorted list!");
    }
    // This list receives a record that the first list still holds, so it must not delete it. Add
    // returns the index of the new item; a duplicate under the Ignore rule gives -1 and leaves the
    // count at 1.
    TSortedZip ignoring(ByName, TDuplicates::Ignore, false);
    EXPECT_EQ(ignoring.Add(list.Items(0)), 0);
    EXPECT_EQ(ignoring.Add(duplicate.get()), -1);
    EXPECT_EQ(ignoring.Count(), 1);
    EXPECT_THROW(ignoring.Items(1), EListError);
}

TEST(BatchCatalogue, ZipNameAssignmentRules) {
    const std::string dir = ScratchDir("names");
    const std::string path = WriteArchive(dir, "one.zip", ThreeMembers());
    const std::string other = WriteArchive(dir, "two.zip", ThreeMembers());
    TBatchUnZip zip;
    zip.SetZipName(path);
    zip.ReadCatalogue();
    ASSERT_EQ(zip.EntryCount(), 3);
    std::string shouted = path;
    for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A path that differs only in case is the same archive: the catalogue stays loaded and the
    // first spelling is kept.
    zip.SetZipName(shouted);
    EXPECT_EQ(zip.EntryCount(), 3);
    EXPECT_EQ(zip.ZipName(), path);
    // A different path drops the old entries at once, before any new ReadCatalogue, so entries of
    // one archive are not shown under the name of another.
    zip.SetZipName(other);
    EXPECT_EQ(zip.EntryCount(), 0);

    TWindowlessUI ui;
    zip.UI = &ui;
    // A "?" in place of the file name asks the user through UI. No answer has been set up yet,
    // which counts as cancelling, and the former name survives.
    EXPECT_THROW(zip.SetZipName(dir + "\\?"), EUserCanceled);
    EXPECT_EQ(zip.ZipName(), other);
    std::string shownFolder;
    // Returning true accepts the dialog with the path put in chosen. The initial folder is
    // recorded to show that the part before "\?" is where the dialog opens.
    ui.FileDialogRule = [&](const std::string& title, const std::string& initial, std::string& chosen) {
        EXPECT_EQ(title, "Open a Zip File");
        shownFolder = initial;
        chosen = path;
        return true;
    };
    zip.SetZipName(dir + "\\?");
    EXPECT_EQ(shownFolder, dir);
    EXPECT_EQ(zip.ZipName(), path);

    zip.SetDestDir("D:\\out\\");
    // The two folders are normalised in opposite ways: the destination loses its trailing
    // backslash, the root folder gains one. An empty root stays empty, since a lone backslash
    // would no longer mean "no root".
    EXPECT_EQ(zip.DestDir(), "D:\\out");
    try {
        zip.SetDestDir("?");
        FAIL() << "no cancel";
    } catch (const EUserCanceled& e) {
        EXPECT_STREQ(e.what(), "User canceled Set Desination Directory");
    }
    zip.SetRootDir("media");
    EXPECT_EQ(zip.RootDir(), "media\\");
    zip.SetRootDir("");
    EXPECT_EQ(zip.RootDir(), "");
}

TEST(BatchCatalogue, CatalogueIsCachedWhileTheFileDateHolds) {
    const std::string path = WriteArchive(ScratchDir("cache"), "c.zip", ThreeMembers());
    // Writing a file gives it the current time, so the stamp has to be set again after each write.
    // The handle is closed before the catalogue is read, so that it does not stand in the way of
    // opening the file.
    auto setDate = [&](uint32_t stamp) {
        const FileHandle handle = FileOpen(path, fmOpenWrite);
        FileSetDate(handle, static_cast<int32_t>(stamp));
        FileClose(handle);
    };
    setDate(0x5A216000);
    TBatchUnZip zip;
    zip.SetZipName(path);
    zip.ReadCatalogue();
    ASSERT_EQ(zip.EntryCount(), 3);
    // The new content has one member instead of three and another size, but the stamp set next is
    // the old one. Date equality alone decides whether the catalogue is read again.
    WriteWholeFile(path, ZipBuilder().Add(StoredMember("only.txt", ToBytes("1"))).Build());
    setDate(0x5A216000);
    zip.ReadCatalogue();
    EXPECT_EQ(zip.EntryCount(), 3);  // same date: the cached catalogue stands
    // DOS time counts in steps of two seconds, so adding 1 is the smallest change a stamp can
    // show: 12:00:00 becomes 12:00:02. That is enough to discard the cached entries.
    setDate(0x5A216001);
    zip.ReadCatalogue();
    EXPECT_EQ(ViewNames(zip), (std::vector<std::string>{"only.txt"}));
}

TEST(BatchCatalogue, WrongExtraLengthIsSteppedBack) {
    ZipBuilder builder;
    builder.Add(StoredMember("one.txt", ToBytes("1"))).Add(StoredMember("two.txt", ToBytes("2")));
    Bytes archive = builder.Build();
    // Offset 30 of a central header is the low byte of its extra field length. Trusting it, the
    // reader would move on by 46 + 7 + 4 bytes and land four bytes past the start of the second
    // header.
    archive[builder.centralOffset + 30] = 4;  // claims 4 extra bytes that are not there
    TBatchUnZip zip;
    zip.SetZipName(WriteArchive(ScratchDir("extra"), "e.zip", archive));
    zip.ReadCatalogue();
    ASSERT_EQ(ViewNames(zip), (std::vector<std::string>{"one.txt", "two.txt"}));
    // The false length is corrected in the record as well. A central offset other than zero for
    // the second entry shows that it was read from the directory and not recovered from its local
    // header.
    EXPECT_EQ(zip.Entry(0).CentralExtraLength, 0);
    EXPECT_NE(zip.Entry(1).CentralHeaderOffset, 0u);
}

TEST(BatchCatalogue, DamagedDirectoryFallsBackToLocalHeaders) {
    ZipBuilder builder;
    ZipMember first = StoredMember("one.txt", ToBytes("1"));
    // Attributes are stored in the central header only; a local header has no field for them. That
    // makes them a marker for where a record's data came from.
    first.externalAttributes = 0x21;
    builder.Add(first).Add(StoredMember("two.txt", ToBytes("2"))).Add(StoredMember("three.txt", ToBytes("3")));
    Bytes archive = builder.Build();
    // A central header has 46 fixed bytes, followed here by the 7 of "one.txt" and neither extra
    // field nor comment, so this is the first byte of the second header.
    const size_t second = builder.centralOffset + 46 + 7;
    archive[second] = 'X';  // the second central header loses its signature
    TBatchUnZip zip;
    zip.SetZipName(WriteArchive(ScratchDir("damaged"), "d.zip", archive));
    zip.ReadCatalogue();
    ASSERT_EQ(ViewNames(zip), (std::vector<std::string>{"one.txt", "two.txt", "three.txt"}));
    // The readable central header still lends its fields to the scanned record.
    EXPECT_EQ(zip.Entry(0).ExternalAttributes, 0x21u);
    EXPECT_NE(zip.Entry(0).CentralHeaderOffset, 0u);
    // For an entry known from its local header alone, the fields that only the directory can
    // supply stay zero.
    EXPECT_EQ(zip.Entry(1).ExternalAttributes, 0u);
    EXPECT_EQ(zip.Entry(1).CentralHeaderOffset, 0u);
}

TEST(BatchCatalogue, DuplicateLocalOffsetsAreOverlappedEntries) {
    ZipBuilder builder;
    builder.Add(StoredMember("one.txt", ToBytes("1"))).Add(StoredMember("two.txt", ToBytes("2")));
    Bytes archive = builder.Build();
    // The second central header points at the first local header.
    const size_t second = builder.centralOffset + 46 + 7;
    // The four bytes at offset 42 of a central header give the position of the local header. After
    // the copy both entries claim the data of one.txt.
    for (int i = 0; i < 4; ++i) archive[second + 42 + i] = archive[builder.centralOffset + 42 + i];
    TBatchUnZip zip;
    zip.SetZipName(WriteArchive(ScratchDir("duplicate"), "d.zip", archive));
    try {
        zip.ReadCatalogue();
        FAIL() << "no error";
    } catch (const EOverlappedEntries& e) {
        EXPECT_STREQ(e.what(), "Overlapped entries (possible zip bomb): one.txt and two.txt");
    }
    // The error leaves no half-filled catalogue behind: even the first entry, sound in itself, is
    // gone.
    EXPECT_EQ(zip.EntryCount(), 0);
}

TEST(BatchCatalogue, WarningsWhenTheDirectoryIsNotAsDeclared) {
    // Damaged: the entries come from the local headers.
    ZipBuilder builder;
    builder.Add(StoredMember("one.txt", ToBytes("1"))).Add(StoredMember("two.txt", ToBytes("2")));
    Bytes damaged = builder.Build();
    damaged[builder.centralOffset + 46 + 7] = 'X';
    // Wrapped: the 16-bit count of the end record says one entry less.
    Bytes wrapped = builder.Build();
    // Offsets 8 and 10 are the low bytes of the two entry counts, for this disk and for the whole
    // archive. Both go from 2 to 1, so they agree with each other and only the directory
    // contradicts them.
    wrapped[builder.endOffset + 8] = wrapped[builder.endOffset + 10] = 1;
    // Zip64: the end record says 0xFFFF, a Zip64 end record the true count.
    auto zip64 = [&](uint64_t count) {
        // This archive is built only to learn where its end record starts. The same two members
        // take the same space in the real one, so the Zip64 records will begin at that offset,
        // which the locator has to state before the real archive exists.
        ZipBuilder plain;
        plain.Add(StoredMember("one.txt", ToBytes("1"))).Add(StoredMember("two.txt", ToBytes("2"))).Build();
        Bytes records;
        Put32(records, 0x06064B50);
        // The size leaves out the signature and the size field itself: 56 - 12 = 44.
        Put32(records, 44);  // size of what follows, low half
        Put32(records, 0);
        Put16(records, 45);
        Put16(records, 45);
        Put32(records, 0);
        Put32(records, 0);
        // The count is written twice, for this disk and for the whole archive, each time as 64
        // bits with the low half first.
        for (int i = 0; i < 2; ++i) {
            Put32(records, static_cast<uint32_t>(count));
            Put32(records, static_cast<uint32_t>(count >> 32));
        }
        // 40 bytes are written so far; the last 16, for the size and offset of the central
        // directory, are filled with zeros. The record must be exactly 56 bytes long for the
        // locator to follow it directly.
        records.resize(56, 0);
        Put32(records, 0x07064B50);  // the locator
        Put32(records, 0);
        Put32(records, plain.endOffset);
        Put32(records, 0);
        Put32(records, 1);
        ZipBuilder withRecords;
        Bytes bytes = withRecords.Add(StoredMember("one.txt", ToBytes("1")))
                          .Add(StoredMember("two.txt", ToBytes("2")))
                          .BeforeEndRecord(records)
                          .Build();
        // 0xFFFF in both 16-bit counts is the sign that the true number is in the Zip64 record. A
        // count such as 70000 would not fit here at all.
        bytes[withRecords.endOffset + 8] = bytes[withRecords.endOffset + 9] = 0xFF;
        bytes[withRecords.endOffset + 10] = bytes[withRecords.endOffset + 11] = 0xFF;
        return bytes;
    };
    struct TCase {
        const char* label;
        Bytes archive;
        std::string warning;
    };
    const TCase cases[] = {
        {"damaged", damaged, "the central directory cannot be read; the entries were taken from the local headers"},
        {"wrapped", wrapped, "the end record counts 1 entries, the central directory holds 2"},
        {"sound", builder.Build(), ""},
        {"zip64", zip64(2), ""},
        {"zip64 wrong", zip64(70000), "the end record counts 70000 entries, the central directory holds 2"},
    };
    for (const TCase& c : cases) {
        TBatchUnZip zip;
        zip.SetZipName(WriteArchive(ScratchDir("warnings"), std::string(c.label) + ".zip", c.archive));
        std::string warning;
        // Texts are appended, so a second warning would spoil the comparison just as a wrong one
        // would, and a sound archive has to leave the string empty. Warnings do not stop the
        // reading: all five cases must list both members.
        zip.OnCatalogueWarning = [&](TBatchUnZip&, const std::string& text) { warning += text; };
        zip.ReadCatalogue();
        EXPECT_EQ(ViewNames(zip), (std::vector<std::string>{"one.txt", "two.txt"})) << c.label;
        EXPECT_EQ(warning, c.warning) << c.label;
    }
}

TEST(BatchCatalogue, ArchivesBehindAProgram) {
    if (!HaveFixture("batch\\sfx-raw.exe")) GTEST_SKIP() << "zip missing";
    TBatchUnZip adjusted;
    adjusted.SetZipName(FixturePath("batch\\sfx-adjusted.exe"));
    adjusted.ReadCatalogue();
    ASSERT_EQ(adjusted.EntryCount(), 10);
    // A central offset other than zero shows that the directory itself was read. A mere scan of
    // the local headers would list the names too, but leave this field at zero.
    EXPECT_NE(adjusted.Entry(0).CentralHeaderOffset, 0u);

    TBatchUnZip raw;
    raw.SetZipName(FixturePath("batch\\sfx-raw.exe"));
    raw.ReadCatalogue();
    // Its offsets count from the archive's start: the directory is read where
    // it really lies, every offset moved by the program's size.
    ASSERT_EQ(ViewNames(raw), ViewNames(adjusted));
    for (int i = 0; i < raw.EntryCount(); ++i) {
        EXPECT_EQ(raw.Entry(i).ExternalAttributes, adjusted.Entry(i).ExternalAttributes) << raw.Entry(i).FullName();
        EXPECT_EQ(raw.Entry(i).CentralHeaderOffset, adjusted.Entry(i).CentralHeaderOffset);
        EXPECT_EQ(raw.Entry(i).LocalHeaderOffset, adjusted.Entry(i).LocalHeaderOffset);
    }
}

TEST(BatchCatalogue, ExeScanStartsBehindTheProgram) {
    // A program that happens to hold a local header of its own early on.
    const Bytes inner = ZipBuilder().Add(StoredMember("decoy.txt", ToBytes("no"))).Build();
    Bytes program(15000, 0);
    // The whole inner archive is copied in, so at 1000 there is a genuine local header that a scan
    // from the start of the file would take for the first member.
    std::copy(inner.begin(), inner.end(), program.begin() + 1000);
    ZipBuilder builder;
    Bytes archive = builder.Add(StoredMember("real.txt", ToBytes("yes"))).Build();
    // A damaged central directory: only the local headers tell the members.
    archive[builder.centralOffset] = 'X';
    Bytes file(program.size() + archive.size());
    // The inner copy returns the position behind the program, and the outer one continues there,
    // so the archive follows without a gap.
    std::copy(archive.begin(), archive.end(), std::copy(program.begin(), program.end(), file.begin()));
    const std::string dir = ScratchDir("exe");
    for (const char* name : {"setup.EXE", "setup.bin"}) {
        TBatchUnZip zip;
        zip.SetZipName(WriteArchive(dir, name, file));
        zip.ReadCatalogue();
        ASSERT_GE(zip.EntryCount(), 1) << name;
        // With an .EXE name, in capitals here, the scan begins somewhere after the decoy at 1000
        // and no later than the real header at 15000. The same bytes named .bin are scanned from
        // the start, so the decoy comes first.
        EXPECT_EQ(zip.EntryName(0), std::string(name) == "setup.EXE" ? "real.txt" : "decoy.txt") << name;
    }
}

TEST(BatchCatalogue, SeparateCatalogueFile) {
    ZipBuilder builder;
    builder.Add(StoredMember("one.txt", ToBytes("first"))).Add(StoredMember("two.txt", ToBytes("second")));
    const Bytes archive = builder.Build();
    const std::string dir = ScratchDir("zfc");
    // The archive is cut at the start of its central directory: set.zip keeps the local headers
    // and data, set.zfc gets the directory and end record. The offsets in the directory count from
    // the start of set.zip and so remain right, as the extraction below confirms.
    const std::string data = WriteArchive(dir, "set.zip", Bytes(archive.begin(), archive.begin() + builder.centralOffset));
    WriteArchive(dir, "set.zfc", Bytes(archive.begin() + builder.centralOffset, archive.end()));
    TBatchUnZip zip;
    zip.SetZipName(data);
    zip.ReadCatalogue();
    ASSERT_EQ(ViewNames(zip), (std::vector<std::string>{"one.txt", "two.txt"}));
    TMemoryStream out;
    EXPECT_EQ(zip.UnZipToMemory(&out, "two.txt"), 1);
    EXPECT_EQ(out.AsString(), "second");
}

TEST(BatchCatalogue, SplitSetWithNumberedPieces) {
    if (!HaveFixture("batch\\split.001")) GTEST_SKIP() << "zip missing";
    const Bytes lastText = ReadWholeFile(FixturePath("batch\\split-last.txt"));
    const std::string last(lastText.begin(), lastText.end());
    // Only the first line counts. If there is no line break, find_first_of gives npos and substr
    // returns the whole text.
    const std::string lastName = last.substr(0, last.find_first_of("\r\n"));
    const std::string dest = ScratchDir("split");
    TBatchUnZip zip;
    std::vector<int> asked;
    // The handler notes which piece is wanted and leaves the search for it to the default rule, so
    // the run behaves as it would without a handler.
    zip.OnGetNextDisk = [&](TBatchUnZip& sender, int disk, std::string& name) {
        asked.push_back(disk);
        TBatchUnZip::DefaultGetNextDisk(sender, disk, name);
    };
    zip.SetZipName(FixturePath("batch\\" + lastName));
    zip.ReadCatalogue();
    EXPECT_EQ(zip.EntryCount(), 10);
    zip.SetDestDir(dest);
    zip.RecreateDirs = true;
    zip.OverwriteMode = Always;
    zip.DoAll = true;
    EXPECT_EQ(zip.UnZipFiles(), 10);
    for (const std::string& file : kTreeFiles)
        EXPECT_EQ(ReadWholeFile(dest + "\\" + file), ReadWholeFile(FixturePath("batch\\tree\\" + file))) << file;
    EXPECT_FALSE(asked.empty());
    // The catalogue comes from the last piece, the one the object was opened with, while the data
    // of the first member starts in piece 1. That piece must therefore be the first one asked for.
    EXPECT_EQ(asked.front(), 1);

    // A piece that is not there ends the request instead of asking forever.
    TBatchUnZip missing;
    missing.SetZipName(FixturePath("batch\\" + lastName));
    missing.ReadCatalogue();
    // Adding 10 makes the default rule look for a piece that the set does not have.
    missing.OnGetNextDisk = [](TBatchUnZip& sender, int disk, std::string& name) {
        TBatchUnZip::DefaultGetNextDisk(sender, disk + 10, name);
    };
    TMemoryStream out;
    try {
        missing.UnZipToMemory(&out, "readme.txt");
        FAIL() << "no cancel";
    } catch (const EUserCanceled& e) {
        EXPECT_STREQ(e.what(), "User canceled loading new disk.");
    }
}

TEST(BatchCatalogue, SelectionByPatterns) {
    const Bytes archive = ZipBuilder()
                              .Add(StoredMember("BANNER.BMP", ToBytes("top")))
                              .Add(StoredMember("media/banner.bmp", ToBytes("inner")))
                              .Add(StoredMember("media/", {}))
                              .Add(StoredMember("pages/goodbye.htm", ToBytes("page")))
                              .Build();
    const std::string path = WriteArchive(ScratchDir("select"), "s.zip", archive);
    struct TCase {
        std::vector<std::string> patterns;
        bool doAll, recreateDirs;
        std::set<std::string> selected;
    };
    // Patterns match the whole stored path without regard to case, and "*" also spans backslashes.
    // So "banner.bmp" finds only the member at the top, "*banner.bmp" both, and "*\banner.bmp"
    // only the one in a folder. Names hold backslashes, so a pattern with "/" matches nothing. The
    // entry "media\" is a bare folder and is selected only when folders are recreated.
    const TCase cases[] = {
        {{"banner.bmp"}, false, false, {"BANNER.BMP"}},
        {{"*banner.bmp"}, false, false, {"BANNER.BMP", "media\\banner.bmp"}},
        {{"*\\banner.bmp"}, false, false, {"media\\banner.bmp"}},
        {{"*"}, false, false, {"BANNER.BMP", "media\\banner.bmp", "pages\\goodbye.htm"}},
        {{"*"}, false, true, {"BANNER.BMP", "media\\banner.bmp", "media\\", "pages\\goodbye.htm"}},
        {{}, true, false, {"BANNER.BMP", "media\\banner.bmp", "pages\\goodbye.htm"}},
        {{"pages/goodbye.htm"}, false, false, {}},
        {{"nothing", "PAGES\\*"}, false, false, {"pages\\goodbye.htm"}},
    };
    for (const TCase& c : cases) {
        TBatchUnZip zip;
        zip.SetZipName(path);
        zip.FilesList = c.patterns;
        zip.DoAll = c.doAll;
        zip.RecreateDirs = c.recreateDirs;
        int numFiles = -1;
        // The handler is called once the selection is made, and setting stop ends the run before
        // anything is extracted; hence the result 0. Starting from -1, numFiles also proves that
        // the call comes when nothing was selected, with n = 0.
        zip.OnStartUnZipInfo = [&](TBatchUnZip&, int n, int64_t, bool& stop) {
            numFiles = n;
            stop = true;
        };
        EXPECT_EQ(zip.UnZipFiles(), 0);
        std::set<std::string> selected;
        for (int i = 0; i < zip.EntryCount(); ++i)
            if (zip.Entry(i).Selected) selected.insert(zip.Entry(i).FullName());
        const std::string label = c.patterns.empty() ? "(DoAll)" : c.patterns.back();
        EXPECT_EQ(selected, c.selected) << label;
        EXPECT_EQ(numFiles, static_cast<int>(c.selected.size())) << label;
        // A run uses up its patterns, so a caller has to fill the list again before the next one.
        EXPECT_TRUE(zip.FilesList.empty()) << label;
    }
}

TEST(BatchCatalogue, BufferedFileStream) {
    const std::string path = ScratchDir("stream") + "\\s.bin";
    {
        TLongNameFileStream out(path, fmCreate);
        out.WriteBuffer("hello", 5);
        EXPECT_EQ(out.Size(), 5);  // the logical end counts before anything reached the file
        // Two bytes back from the logical end of 5 is position 3, so the next write replaces "lo"
        // and goes on to byte 11. With the 20000 bytes that follow, the file ends at 20011.
        out.Seek(-2, TSeekOrigin::End);
        out.WriteBuffer("LO world", 8);
        const Bytes big = Filled(20000, 3);
        out.WriteBuffer(big.data(), static_cast<int32_t>(big.size()));
    }
    char text[11] = {};
    {  // closed before the next stream opens the file, which Windows would refuse
        TLongNameFileStream in(path, fmOpenRead);
        EXPECT_EQ(in.Size(), 20011);
        in.ReadBuffer(text, 11);
        EXPECT_EQ(std::string(text, 11), "helLO world");
        // From position 11 this goes back to 6, the "w" of "world", so the same bytes are
        // delivered a second time.
        in.Seek(-5, TSeekOrigin::Current);  // back inside the buffer
        in.ReadBuffer(text, 5);
        EXPECT_EQ(std::string(text, 5), "world");
        Bytes rest(20000);
        in.ReadBuffer(rest.data(), 20000);
        EXPECT_EQ(rest, Filled(20000, 3));
        // At the end of the file Read reports 0 bytes and raises no error.
        EXPECT_EQ(in.Read(text, 1), 0);
    }

    // A read at a place leaves the stream after it, whether the bytes come
    // from the file alone or from what the buffer holds; pending writes reach
    // the file first.
    TLongNameFileStream file(path, fmOpenReadWrite);
    file.WriteBuffer("HE", 2);
    // "HE" may still be waiting in the buffer here. Bytes 1 to 4 must read as "ElLO"; a read that
    // went past the pending write would return the old "e". Afterwards the position is 1 + 4 = 5,
    // and the next Read continues from there.
    EXPECT_EQ(file.ReadAt(1, text, 4), 4);
    EXPECT_EQ(std::string(text, 4), "ElLO");
    EXPECT_EQ(file.Position(), 5);
    EXPECT_EQ(file.Read(text, 3), 3);
    EXPECT_EQ(std::string(text, 3), " wo");
    EXPECT_EQ(file.ReadAt(6, text, 5), 5);  // inside the buffer that read filled
    EXPECT_EQ(std::string(text, 5), "world");
    EXPECT_EQ(file.Position(), 11);
    // Only bytes 20009 and 20010 are left, so 2 of the 5 requested come back and the position
    // moves by what was read, not by what was asked for.
    EXPECT_EQ(file.ReadAt(20009, text, 5), 2);
    EXPECT_EQ(file.Position(), 20011);
    EXPECT_EQ(file.ReadAt(20011, text, 1), 0);
}

}  // namespace
