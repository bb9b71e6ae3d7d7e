// The batch extractor's runs: files written by real tools come out byte for
// byte, events arrive with their arguments in order, overwrite and password
// rules hold, and a failed entry never harms what was at its destination.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "archive/batch/batch_unzip.h"
#include "archive/decrypt/decrypt.h"
#include "batch_helpers.h"
#include "platform/file_stream.h"
#include "platform/files.h"

namespace {

// Builds small zip archives in scratch folders, or takes them from the fixtures, runs a
// TBatchUnZip over them and compares the returned count, the reported events and the resulting
// files with fixed expectations. Configure sets the options most runs share, and a test then
// changes single options on top of it. TEventLog turns events into text lines whose order can be
// compared; a test needing its own handler for a recorded event assigns it after Attach, which
// would otherwise overwrite it. Scratch folders may still hold an earlier run's files, so tests
// that depend on a file being absent, or on its old content, set that up first.
struct TManifestRow {
    std::string archive;
    std::string password;
};

// Fields are split at white space, so neither an archive name nor a password can contain a blank.
// An empty password could not be read as a field, which is why the manifest writes it as "-". A
// missing manifest gives an empty list, and the caller turns that into a skipped test.
std::vector<TManifestRow> Manifest() {
    std::vector<TManifestRow> rows;
    if (!HaveFixture("batch\\manifest.txt")) return rows;
    const Bytes bytes = ReadWholeFile(FixturePath("batch\\manifest.txt"));
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::string archive, password;
    while (lines >> archive >> password) rows.push_back({archive, password == "-" ? "" : password});
    return rows;
}

// Records every event as one line of text.
struct TEventLog {
    // Kept in order of arrival. Tests call back() on this list or on a selection from it, which
    // requires at least one matching line.
    std::vector<std::string> lines;

    // The handlers capture this log by address, so it has to stay where it is and outlive the runs
    // of the extractor it is attached to. Attaching a second log replaces the first one's
    // handlers. The password, overwrite prompt, decryption and catalogue warning events are not
    // touched, so handlers for those may be set before or after.
    void Attach(TBatchUnZip& zip) {
        zip.OnStartUnZipInfo = [this](TBatchUnZip&, int n, int64_t total, bool&) {
            Add("info " + std::to_string(n) + " " + std::to_string(total));
        };
        zip.OnStartUnZip = [this](TBatchUnZip&, int i, std::string&, bool&) { Add("start " + std::to_string(i)); };
        zip.OnEndUnZip = [this](TBatchUnZip&, int i, const std::string&) { Add("end " + std::to_string(i)); };
        zip.OnFilePercentDone = [this](TBatchUnZip&, int p) { Add("file " + std::to_string(p)); };
        zip.OnTotalPercentDone = [this](TBatchUnZip&, int p) { Add("total " + std::to_string(p)); };
        // The reason is logged as its number, so lines such as "skip 4 ..." pin the enumeration's
        // values as well as its use. The retry flag is left as it came, so recording a failure
        // does not ask for another attempt.
        zip.OnSkippingFile = [this](TBatchUnZip&, TSkipReason r, const std::string& name, int i, bool&) {
            Add("skip " + std::to_string(r) + " " + name + " " + std::to_string(i));
        };
        // Both checksums are dropped here; a test that compares them installs its own handler.
        zip.OnBadCRC = [this](TBatchUnZip&, int32_t, int32_t, int i) { Add("badcrc " + std::to_string(i)); };
        zip.OnUnZipComplete = [this](TBatchUnZip&, int n) { Add("complete " + std::to_string(n)); };
    }
    void Add(const std::string& line) { lines.push_back(line); }
    // Compares the whole line, so a skip is found only if reason, name and index all agree.
    bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    // Selects by prefix and keeps the order, so the last element for "total" is the final overall
    // percentage. A line shorter than the prefix compares unequal and is left out.
    std::vector<std::string> Starting(const std::string& head) const {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            if (l.compare(0, head.size(), head) == 0) out.push_back(l);
        return out;
    }
};

// With DoAll set the run takes every entry without a FilesList, and Always lets it replace what an
// earlier run left in the same scratch folder. Tests of other modes must set OverwriteMode after
// this call, or it is reset to Always.
TBatchUnZip& Configure(TBatchUnZip& zip, const std::string& archive, const std::string& dest) {
    zip.SetZipName(archive);
    zip.SetDestDir(dest);
    zip.RecreateDirs = true;
    zip.OverwriteMode = Always;
    zip.DoAll = true;
    return zip;
}

// The result packs the DOS date into the upper 16 bits and the DOS time into the lower 16, so date
// 0x5A21 with time 0x6000 reads as 0x5A216000.
int32_t FileDate(const std::string& path) {
    const FileHandle handle = FileOpen(path, fmOpenRead | fmShareDenyNone);
    const int32_t date = FileGetDate(handle);
    FileClose(handle);
    return date;
}

// Call this after the content has been written, since a later write would give the file a new
// time. Setting the date needs a handle opened for writing.
void SetFileDate(const std::string& path, uint32_t stamp) {
    const FileHandle handle = FileOpen(path, fmOpenWrite);
    FileSetDate(handle, static_cast<int32_t>(stamp));
    FileClose(handle);
}

// What a folder holds that the test did not put there: leftovers of a run.
bool HasLeftovers(const std::string& folder) {
    // Looks for the names ~unz0.tmp to ~unz3.tmp directly in the folder and not in its subfolders,
    // so callers pass the folder in which the entries themselves are created.
    for (unsigned n = 0; n < 4; ++n)
        if (FileExists(folder + "\\~unz" + std::to_string(n) + ".tmp")) return true;
    return false;
}

TEST(BatchExtract, ToolMadeArchivesComeOutByteForByte) {
    const auto rows = Manifest();
    if (rows.empty()) GTEST_SKIP() << "zip and 7zz missing";
    for (const TManifestRow& row : rows) {
        const std::string dest = ScratchDir(row.archive);
        TBatchUnZip zip;
        Configure(zip, FixturePath("batch\\" + row.archive), dest);
        zip.ZipPassword = row.password;
        TEventLog log;
        log.Attach(zip);
        EXPECT_EQ(zip.UnZipFiles(), 10) << row.archive;
        for (const std::string& file : kTreeFiles) {
            // An assertion rather than an expectation: without the file, the comparison below
            // would have nothing to read.
            ASSERT_TRUE(FileExists(dest + "\\" + file)) << row.archive << " " << file;
            EXPECT_EQ(ReadWholeFile(dest + "\\" + file), ReadWholeFile(FixturePath("batch\\tree\\" + file)))
                << row.archive << " " << file;
        }
        EXPECT_TRUE(DirectoryExists(dest + "\\empty-folder")) << row.archive;
        EXPECT_TRUE(log.Starting("skip").empty()) << row.archive;
        EXPECT_EQ(log.lines.back(), "complete 10") << row.archive;
        EXPECT_EQ(log.Starting("total").back(), "total 100") << row.archive;
    }
}

TEST(BatchExtract, CorruptMemberFailsItsCheckOnly) {
    if (!HaveFixture("batch\\corrupt.zip")) GTEST_SKIP() << "zip missing";
    const std::string dest = ScratchDir("corrupt");
    // This file stands where the damaged member would go. It must keep its content, which shows
    // that a member's data is checked before its target is replaced.
    WriteWholeFile(dest + "\\readme.txt", ToBytes("what was here"));
    TBatchUnZip zip;
    Configure(zip, FixturePath("batch\\corrupt.zip"), dest);
    TEventLog log;
    log.Attach(zip);
    // Nine of the tree's ten entries: the damaged one is not counted, and the ones around it still
    // come out.
    EXPECT_EQ(zip.UnZipFiles(), 9);
    EXPECT_EQ(log.Starting("badcrc").size(), 1u);
    EXPECT_EQ(ReadWholeFile(dest + "\\readme.txt"), ToBytes("what was here"));
    EXPECT_FALSE(HasLeftovers(dest));
}

TEST(BatchExtract, EventsOfOneEntryInOrder) {
    const std::string dir = ScratchDir("events");
    const std::string archive =
        WriteArchive(dir, "e.zip", ZipBuilder().Add(StoredMember("big.bin", Filled(40000, 1))).Build());
    TBatchUnZip zip;
    Configure(zip, archive, dir + "\\out");
    TEventLog log;
    log.Attach(zip);
    std::string endName;
    // Assigned after Attach because it replaces the log's handler. It adds the same line itself,
    // so the sequence compared below stays complete while the name is captured too.
    zip.OnEndUnZip = [&](TBatchUnZip&, int i, const std::string& name) {
        log.Add("end " + std::to_string(i));
        endName = name;
    };
    EXPECT_EQ(zip.UnZipFiles(), 1);
    // The 82 is what one block of 32768 bytes gives: 32768 * 100 / 40000 = 81.92, rounded up to
    // 82. The rest of the entry brings 100. The file's percentage comes before the total's for
    // each block, and both are finished before the entry's end is reported.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"info 1 40000", "start 0", "file 82", "total 82", "file 100",
                                                   "total 100", "end 0", "complete 1"}));
    EXPECT_EQ(endName, dir + "\\out\\big.bin");
    EXPECT_EQ(ReadWholeFile(endName), Filled(40000, 1));
}

TEST(BatchExtract, TotalPercentagesFollowSkips) {
    const std::string dir = ScratchDir("percent");
    const std::string two = WriteArchive(dir, "two.zip",
                                         ZipBuilder()
                                             .Add(StoredMember("one.bin", Filled(1000, 1)))
                                             .Add(StoredMember("two.bin", Filled(1000, 2)))
                                             .Build());
    {
        // Skipped by OnStartUnZip: the size stays in the total.
        TBatchUnZip zip;
        Configure(zip, two, dir + "\\a");
        TEventLog log;
        log.Attach(zip);
        // The handler sets the flag for both entries, true only for index 0. Of 2000 bytes
        // announced 1000 are then written, which is the single "total 50" below.
        zip.OnStartUnZip = [](TBatchUnZip&, int i, std::string&, bool& skip) { skip = i == 0; };
        EXPECT_EQ(zip.UnZipFiles(), 1);
        EXPECT_EQ(log.Starting("total"), (std::vector<std::string>{"total 50"}));
    }
    {
        // Kept by Never: the size leaves the total.
        TBatchUnZip zip;
        Configure(zip, two, dir + "\\b");
        ForceDirectories(dir + "\\b");
        // The content differs from the archive's, so the comparison at the end can tell a kept
        // file from a replaced one.
        WriteWholeFile(dir + "\\b\\one.bin", ToBytes("mine"));
        RemoveFile(dir + "\\b\\two.bin");  // left by an earlier run of this test
        zip.OverwriteMode = Never;
        TEventLog log;
        log.Attach(zip);
        EXPECT_EQ(zip.UnZipFiles(), 1);
        EXPECT_TRUE(log.Has("skip 1 " + dir + "\\b\\one.bin 0"));
        // one.bin's 1000 bytes are taken off the 2000, so two.bin alone makes 1000 of 1000, or 100
        // percent.
        EXPECT_EQ(log.Starting("total"), (std::vector<std::string>{"total 100"}));
        EXPECT_EQ(ReadWholeFile(dir + "\\b\\one.bin"), ToBytes("mine"));
    }
    {
        // Empty entries only: no percentages at all.
        TBatchUnZip zip;
        // Both entries have size 0, so the total is 0 and there is nothing to divide by. They
        // still count as extracted.
        Configure(zip, WriteArchive(dir, "empty.zip", ZipBuilder().Add(StoredMember("e1", {})).Add(StoredMember("e2", {})).Build()),
                  dir + "\\c");
        TEventLog log;
        log.Attach(zip);
        EXPECT_EQ(zip.UnZipFiles(), 2);
        EXPECT_TRUE(log.Starting("file").empty());
        EXPECT_TRUE(log.Starting("total").empty());
    }
}

TEST(BatchExtract, DestinationFolders) {
    const Bytes archive = ZipBuilder()
                              .Add(StoredMember("media/banner.bmp", ToBytes("b")))
                              .Add(StoredMember("media/pics/a.jpg", ToBytes("a")))
                              .Add(StoredMember("C:/data/x.txt", ToBytes("x")))
                              .Add(StoredMember("/abs/y.txt", ToBytes("y")))
                              .Build();
    const std::string dir = ScratchDir("dest");
    const std::string path = WriteArchive(dir, "d.zip", archive);
    // Read before the runs because the last row's expected names are built from it.
    const std::string current = GetCurrentDir();
    struct TCase {
        bool recreate;
        std::string destDir, rootDir;
        std::vector<std::string> names;
    };
    // Without folders only the last part of each stored name is kept. With them, the drive letter
    // and the leading slash are dropped and the rest goes below the destination. The root "MEDIA"
    // matches "media" whatever the case and is cut from the front of names that begin with it;
    // data and abs do not, and keep their folders.
    const TCase cases[] = {
        {false, "D:\\out", "", {"D:\\out\\banner.bmp", "D:\\out\\a.jpg", "D:\\out\\x.txt", "D:\\out\\y.txt"}},
        {true,
         "D:\\out",
         "",
         {"D:\\out\\media\\banner.bmp", "D:\\out\\media\\pics\\a.jpg", "D:\\out\\data\\x.txt", "D:\\out\\abs\\y.txt"}},
        {true,
         "D:\\out",
         "MEDIA",
         {"D:\\out\\banner.bmp", "D:\\out\\pics\\a.jpg", "D:\\out\\data\\x.txt", "D:\\out\\abs\\y.txt"}},
        // Without a destination, absolute folders still stay below the current folder.
        {true, "", "", {"\\media\\banner.bmp", "\\media\\pics\\a.jpg", current + "\\data\\x.txt", current + "\\abs\\y.txt"}},
    };
    for (const TCase& c : cases) {
        TBatchUnZip zip;
        zip.SetZipName(path);
        zip.SetDestDir(c.destDir);
        zip.SetRootDir(c.rootDir);
        zip.RecreateDirs = c.recreate;
        zip.DoAll = true;
        std::vector<std::string> names;
        // This event carries the full target name before anything is written, so names on drive D:
        // can be checked without that drive being there. Skipping every entry is also why the run
        // returns 0.
        zip.OnStartUnZip = [&](TBatchUnZip&, int, std::string& name, bool& skip) {
            names.push_back(name);
            skip = true;  // look, do not write
        };
        EXPECT_EQ(zip.UnZipFiles(), 0);
        // Comparing whole lists also checks that the entries are visited in the archive's order.
        EXPECT_EQ(names, c.names) << "recreate " << c.recreate << " dest " << c.destDir << " root " << c.rootDir;
    }
}

// A folder entry counts where its folder is made, and not where nothing of it
// is written: into memory, or with the stored folders flattened.
TEST(BatchExtract, FolderEntriesCountOnlyWhereTheirFolderIsMade) {
    const std::string dir = ScratchDir("folder-count");
    const std::string archive = WriteArchive(dir, "f.zip",
                                             ZipBuilder()
                                                 .Add(StoredMember("docs/", {}))
                                                 .Add(StoredMember("docs/a.txt", ToBytes("a")))
                                                 .Add(StoredMember("empty/", {}))
                                                 .Build());
    for (const bool recreate : {true, false}) {
        // Each mode gets its own folder; otherwise the "empty" folder made by the first pass would
        // still be there when the second one checks that it is absent.
        const std::string dest = dir + (recreate ? "\\tree" : "\\flat");
        TBatchUnZip zip;
        Configure(zip, archive, dest);
        zip.RecreateDirs = recreate;
        // The three are docs/, docs/a.txt and empty/. Flattened, only a.txt is left to count.
        EXPECT_EQ(zip.UnZipFiles(), recreate ? 3 : 1) << "recreate " << recreate;
        EXPECT_EQ(DirectoryExists(dest + "\\empty"), recreate);
    }
    TBatchUnZip zip;
    zip.SetZipName(archive);
    zip.RecreateDirs = true;
    TMemoryStream out;
    // The pattern matches the folder entries too, and RecreateDirs is on, yet only the one file
    // counts because memory has no place for a folder.
    EXPECT_EQ(zip.UnZipToMemory(&out, "*"), 1);
    EXPECT_EQ(out.AsString(), "a");
}

TEST(BatchExtract, ParentStepsNeverLeaveTheDestination) {
    const std::string dir = ScratchDir("parent");
    const Bytes archive = ZipBuilder()
                              .Add(StoredMember("../escape.txt", ToBytes("out")))
                              .Add(StoredMember("a/../../up.txt", ToBytes("up")))
                              .Add(StoredMember("../evil/", {}))
                              .Add(StoredMember("fine/ok.txt", ToBytes("ok")))
                              .Build();
    TBatchUnZip zip;
    // The destination lies two levels down so that a name which did escape would still land inside
    // the scratch folder, where the checks below can look for it.
    Configure(zip, WriteArchive(dir, "p.zip", archive), dir + "\\dest\\inner");
    TEventLog log;
    log.Attach(zip);
    EXPECT_EQ(zip.UnZipFiles(), 1);
    EXPECT_TRUE(log.Has("skip 4 " + dir + "\\dest\\inner\\..\\escape.txt 0"));
    EXPECT_TRUE(log.Has("skip 4 " + dir + "\\dest\\inner\\a\\..\\..\\up.txt 1"));
    EXPECT_TRUE(log.Has("skip 4 " + dir + "\\dest\\inner\\..\\evil\\ 2"));
    EXPECT_FALSE(FileExists(dir + "\\dest\\escape.txt"));
    EXPECT_FALSE(FileExists(dir + "\\dest\\up.txt"));
    EXPECT_FALSE(FileExists(dir + "\\up.txt"));
    EXPECT_FALSE(DirectoryExists(dir + "\\dest\\evil"));
    EXPECT_EQ(ReadWholeFile(dir + "\\dest\\inner\\fine\\ok.txt"), ToBytes("ok"));
}

TEST(BatchExtract, OverwriteModes) {
    const std::string dir = ScratchDir("overwrite");
    ZipMember banner = StoredMember("media/banner.bmp", ToBytes("new"));
    banner.date = 0x5A21;  // 2025-01-01
    banner.time = 0x6000;  // 12:00
    const std::string archive = WriteArchive(dir, "o.zip", ZipBuilder().Add(banner).Build());
    // The upper half is a DOS date whose top seven bits count years from 1980: 0x5621 >> 9 is 43,
    // so 2023, and 0x5E21 >> 9 is 47, so 2027. The entry's own date, 0x5A21, gives 45 and lies
    // between the two.
    const uint32_t older = 0x56210000 | 0x6000;  // 2023
    const uint32_t newer = 0x5E210000 | 0x6000;  // 2027

    struct TCase {
        const char* label;
        TUZOverwriteMode mode;
        uint32_t existingStamp;
        int promptAnswer;  // -1: no handler, message box answers No
        bool replaced;
    };
    // The two date modes are named from the archive's side: ifNewer replaces when the entry is
    // newer than the file on disk, ifOlder when it is older. Both are tried with a file on either
    // side of the entry's date.
    const TCase cases[] = {
        {"always", Always, older, -1, true},          {"never", Never, older, -1, false},
        {"prompt yes", Prompt, older, 1, true},       {"prompt no", Prompt, older, 0, false},
        {"prompt box", Prompt, older, -1, false},     {"ifNewer, file older", ifNewer, older, -1, true},
        {"ifNewer, file newer", ifNewer, newer, -1, false}, {"ifOlder, file newer", ifOlder, newer, -1, true},
        {"ifOlder, file older", ifOlder, older, -1, false},
    };
    // The label also names the row's folder, so it must be unique and usable as a file name.
    for (const TCase& c : cases) {
        const std::string dest = dir + "\\" + c.label;
        ForceDirectories(dest + "\\media");
        const std::string target = dest + "\\media\\banner.bmp";
        WriteWholeFile(target, ToBytes("old"));
        // Has to follow the write above, which gives the file the present time.
        SetFileDate(target, c.existingStamp);
        TBatchUnZip zip;
        Configure(zip, archive, dest);
        zip.OverwriteMode = c.mode;
        TWindowlessUI ui;
        std::string boxText;
        ui.MessageRule = [&](const std::string& text, const std::string& caption, TMsgButtons) {
            boxText = text + "|" + caption;
            return TMsgResult::No;
        };
        zip.UI = &ui;
        // A handler is installed only for answers 0 and 1. With -1 the event stays empty, and the
        // extractor falls back on the message box, which MessageRule answers with No.
        if (c.promptAnswer >= 0)
            zip.OnPromptForOverwrite = [&](TBatchUnZip&, bool& overwrite, int index, std::string& name) {
                EXPECT_EQ(index, 0);
                EXPECT_EQ(name, target);
                overwrite = c.promptAnswer == 1;
            };
        TEventLog log;
        log.Attach(zip);
        EXPECT_EQ(zip.UnZipFiles(), c.replaced ? 1 : 0) << c.label;
        EXPECT_EQ(ReadWholeFile(target), ToBytes(c.replaced ? "new" : "old")) << c.label;
        // Every refusal is reported with the same reason, whether it came from the mode, the
        // handler, the box or the dates.
        EXPECT_EQ(log.Has("skip 1 " + target + " 0"), !c.replaced) << c.label;
        // The box is given the bare file name, while the handler above receives the full target
        // path.
        if (c.mode == Prompt && c.promptAnswer < 0) {
            EXPECT_EQ(boxText, "Replace existing file banner.bmp?|File Exists Alert") << c.label;
        }
    }
}

TEST(BatchExtract, ReadOnlyTargets) {
    const std::string dir = ScratchDir("readonly");
    const std::string archive = WriteArchive(dir, "r.zip", ZipBuilder().Add(StoredMember("locked.txt", ToBytes("new"))).Build());
    for (bool replace : {false, true}) {
        const std::string dest = dir + (replace ? "\\replace" : "\\keep");
        ForceDirectories(dest);
        const std::string target = dest + "\\locked.txt";
        WriteWholeFile(target, ToBytes("old"));
        // Set after the content is in place, since a read-only file could not be written by the
        // line above.
        FileSetAttr(target, faReadOnly);
        TBatchUnZip zip;
        Configure(zip, archive, dest);
        zip.ReplaceReadOnly = replace;
        TEventLog log;
        log.Attach(zip);
        EXPECT_EQ(zip.UnZipFiles(), replace ? 1 : 0);
        EXPECT_EQ(ReadWholeFile(target), ToBytes(replace ? "new" : "old"));
        EXPECT_EQ(log.Has("skip 3 " + target + " 0"), !replace);
        // The entry is announced in both passes, so the read-only refusal comes after the start
        // event and does not suppress it.
        EXPECT_TRUE(log.Starting("start").size() == 1);
        // Takes the read-only mark off again; otherwise the next run of the test could not write
        // "old" into this file.
        FileSetAttr(target, 0x20);
    }
}

TEST(BatchExtract, TimeStampsAndAttributes) {
    const std::string dir = ScratchDir("stamps");
    ZipMember locked = StoredMember("locked.txt", ToBytes("r"));
    locked.externalAttributes = faReadOnly | faArchive;
    locked.date = 0x5A21;
    locked.time = 0x6000;
    ZipMember plain = StoredMember("plain.txt", ToBytes("p"));
    plain.date = 0x4A55;  // 2017-02-21
    // In DOS form this is 17:25:20: five bits of hours (17), six of minutes (25) and five that
    // count steps of two seconds (10).
    plain.time = 0x8B2A;
    const std::string archive = WriteArchive(dir, "t.zip", ZipBuilder().Add(locked).Add(plain).Build());
    for (bool retain : {true, false}) {
        const std::string dest = dir + (retain ? "\\retain" : "\\plain");
        TBatchUnZip zip;
        Configure(zip, archive, dest);
        zip.RetainAttributes = retain;
        EXPECT_EQ(zip.UnZipFiles(), 2);
        // The time stamp is applied in both passes and, for locked.txt, has to be set even though
        // the file ends up read-only. RetainAttributes decides only about the attributes.
        EXPECT_EQ(static_cast<uint32_t>(FileDate(dest + "\\locked.txt")), 0x5A216000u);
        EXPECT_EQ(static_cast<uint32_t>(FileDate(dest + "\\plain.txt")), 0x4A558B2Au);
        EXPECT_EQ((FileGetAttr(dest + "\\locked.txt") & faReadOnly) != 0, retain);
        // Leaves the file writable for the next run, which extracts into the same folder.
        FileSetAttr(dest + "\\locked.txt", faArchive);
    }
}

TEST(BatchExtract, Passwords) {
    const std::string dir = ScratchDir("password");
    ZipMember secret = StoredMember("secret.txt", ToBytes("classified"));
    secret.password = "right";
    const std::string archive =
        WriteArchive(dir, "p.zip", ZipBuilder().Add(secret).Add(StoredMember("open.txt", ToBytes("public"))).Build());

    {
        // No password, no handler: skipped before any file exists.
        TBatchUnZip zip;
        Configure(zip, archive, dir + "\\none");
        TEventLog log;
        log.Attach(zip);
        EXPECT_EQ(zip.UnZipFiles(), 1);
        // The name here is the one stored in the archive, not a path below the destination as in
        // the overwrite and parent-step reports.
        EXPECT_TRUE(log.Has("skip 0 secret.txt 0"));
        EXPECT_FALSE(FileExists(dir + "\\none\\secret.txt"));
        EXPECT_EQ(log.Starting("total").back(), "total 100");  // its size left the total
    }
    {
        // The handler supplies passwords until one fits.
        TBatchUnZip zip;
        Configure(zip, archive, dir + "\\asked");
        zip.ZipPassword = "wrong";
        std::vector<std::string> offered;
        // The password goes in and out: it arrives as the one that failed and leaves as the one to
        // try next. The first answer is wrong on purpose, so the handler has to be asked a second
        // time.
        zip.OnBadPassword = [&](TBatchUnZip&, int index, std::string& password) {
            EXPECT_EQ(index, 0);
            offered.push_back(password);
            password = offered.size() == 1 ? "still wrong" : "right";
        };
        EXPECT_EQ(zip.UnZipFiles(), 2);
        EXPECT_EQ(ReadWholeFile(dir + "\\asked\\secret.txt"), ToBytes("classified"));
        EXPECT_EQ(zip.ZipPassword, "right");  // the replacement outlasts the run
    }
    {
        // A wrong password that passes the one-byte check fails the CRC-32:
        // the handler gets another chance and the visit is repeated.
        std::string lucky;
        TZipKeys keys;
        // Encrypts the same content under the right password to get its 12-byte header to search
        // against. The password found fits the archive only if its member carries the same header
        // bytes, so the content, password and CRC-32 here must match those of the member.
        const Bytes stored = EncryptTraditional(ToBytes("classified"), "right", Crc32Of("classified", 10));
        // One byte is compared, so a wrong password passes about once in 256 guesses and the loop
        // ends soon.
        for (int n = 0; lucky.empty(); ++n) {
            const std::string guess = "guess" + std::to_string(n);
            // Decrypting advances the keys, so each guess has to set them up afresh.
            keys.Setup(guess);
            // A copy, because DecryptBuffer works in place and the next guess needs the encrypted
            // header again.
            Bytes header(stored.begin(), stored.begin() + 12);
            keys.DecryptBuffer(header.data(), header.size());
            // Traditional encryption puts the check in the last header byte, which must equal the
            // top byte of the CRC-32.
            if (header[11] == static_cast<uint8_t>(Crc32Of("classified", 10) >> 24)) lucky = guess;
        }
        const std::string dest = dir + "\\lucky";
        ForceDirectories(dest);
        WriteWholeFile(dest + "\\secret.txt", ToBytes("keep me"));
        TBatchUnZip zip;
        Configure(zip, archive, dest);
        zip.ZipPassword = lucky;
        TEventLog log;
        log.Attach(zip);
        EXPECT_EQ(zip.UnZipFiles(), 1);
        // Without a handler the failed CRC-32 of an encrypted entry is reported under the password
        // reason, the same as when no password was given.
        EXPECT_TRUE(log.Has("skip 0 secret.txt 0"));
        EXPECT_EQ(ReadWholeFile(dest + "\\secret.txt"), ToBytes("keep me"));
        EXPECT_FALSE(HasLeftovers(dest));

        // The names in FilesList are used once DoAll is off. This keeps open.txt out of the second
        // run, so the counts below concern secret.txt alone.
        zip.FilesList = {"secret.txt"};
        zip.DoAll = false;
        int calls = 0;
        zip.OnBadPassword = [&](TBatchUnZip&, int, std::string& password) {
            ++calls;
            password = "right";
        };
        TEventLog second;
        second.Attach(zip);
        EXPECT_EQ(zip.UnZipFiles(), 1);
        // ZipPassword still holds the lucky guess, so the first visit gets past the header and
        // fails only at the end. One call then supplies the right password, and the second visit
        // succeeds.
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(second.Starting("start").size(), 2u);  // the whole visit again
        EXPECT_EQ(ReadWholeFile(dest + "\\secret.txt"), ToBytes("classified"));
    }
}

TEST(BatchExtract, OnDecryptReplacesTheBuiltInDecryption) {
    // A deflated entry (one stored Deflate block) behind a real encryption
    // header, whose data is "encrypted" by a scheme only the handler knows.
    const Bytes plain = ToBytes("handled by the application");
    // The block's header by hand: 0x01 marks a final, stored block, followed by the length and its
    // complement, low byte first. For these 26 bytes that is 1A 00 E5 FF. The high bytes are fixed
    // at 0 and FF, so the text must stay below 256 bytes.
    Bytes deflate = {0x01, static_cast<uint8_t>(plain.size()), 0, static_cast<uint8_t>(~plain.size()), 0xFF};
    deflate.insert(deflate.end(), plain.begin(), plain.end());
    ZipMember m = StoredMember("custom.txt", plain);
    m.method = 8;
    m.flags = 1;
    // Encrypting nothing yields just the 12-byte header. It is made with the same password and
    // CRC-32 as the entry, so the password check passes before the handler sees any data.
    m.data = EncryptTraditional({}, "pw", m.crc);
    // XOR with a constant undoes itself, so the handler below applies the same operation. It keeps
    // no state between bytes, so the data may reach it in pieces of whatever length.
    for (uint8_t b : deflate) m.data.push_back(b ^ 0x5A);
    TBatchUnZip zip;
    zip.SetZipName(WriteArchive(ScratchDir("decrypt"), "d.zip", ZipBuilder().Add(m).Build()));
    zip.ZipPassword = "pw";
    std::string seenPassword;
    zip.OnDecrypt = [&](TBatchUnZip&, uint8_t* buffer, int length, const std::string& password) {
        seenPassword = password;
        for (int i = 0; i < length; ++i) buffer[i] ^= 0x5A;
    };
    TMemoryStream out;
    EXPECT_EQ(zip.UnZipToMemory(&out, "custom.txt"), 1);
    EXPECT_EQ(out.Bytes(), plain);
    EXPECT_EQ(seenPassword, "pw");
}

TEST(BatchExtract, BadEntriesFailAloneAndTheRunGoesOn) {
    const std::string dir = ScratchDir("bad");
    ZipMember wrongCrc = StoredMember("crc.txt", ToBytes("data"));
    // The data is intact and only the recorded checksum is off, by its lowest bit.
    wrongCrc.crc ^= 1;
    ZipMember tooBig = StoredMember("big.txt", ToBytes("longer than said"));
    // The entry holds 16 bytes but claims 4, so its output is larger than announced.
    tooBig.uncompressedSize = 4;
    ZipMember unknown = StoredMember("odd.txt", ToBytes("?"));
    // With a size and checksum that fit an empty file, an extractor that wrote nothing for an
    // unknown method would seem to succeed. The method itself has to be refused.
    unknown.method = 99;
    unknown.crc = 0;  // what an empty output would give
    unknown.uncompressedSize = 0;
    ZipMember cutAtCrc = StoredMember("cut.bin", Filled(50000, 3));
    // The first 32768 of 50000 bytes match both the size and the checksum, so stopping at the
    // claimed size would look correct. The surplus data has to be noticed, and it gets a reason of
    // its own, 6.
    cutAtCrc.uncompressedSize = 32768;  // and the CRC-32 of what fits in that
    cutAtCrc.crc = Crc32Of(cutAtCrc.data.data(), 32768);
    const std::string archive = WriteArchive(dir, "b.zip",
                                             ZipBuilder()
                                                 .Add(wrongCrc)
                                                 .Add(tooBig)
                                                 .Add(unknown)
                                                 .Add(cutAtCrc)
                                                 .Add(StoredMember("ok.txt", ToBytes("ok")))
                                                 .Build());
    const std::string dest = dir + "\\out";
    ForceDirectories(dest);
    WriteWholeFile(dest + "\\crc.txt", ToBytes("before"));
    WriteWholeFile(dest + "\\cut.bin", ToBytes("before"));
    TBatchUnZip zip;
    Configure(zip, archive, dest);
    TWindowlessUI ui;
    std::vector<std::string> boxes;
    ui.MessageRule = [&](const std::string& text, const std::string& caption, TMsgButtons) {
        boxes.push_back(text + "|" + caption);
        return TMsgResult::OK;
    };
    zip.UI = &ui;
    TEventLog log;
    log.Attach(zip);
    int32_t calc = 0, stored = 0;
    // Replaces the log's handler, adds the same line and keeps the two checksums of crc.txt only;
    // big.txt reports here as well, as index 1.
    zip.OnBadCRC = [&](TBatchUnZip&, int32_t c, int32_t s, int index) {
        log.Add("badcrc " + std::to_string(index));
        if (index == 0) calc = c, stored = s;
    };
    EXPECT_EQ(zip.UnZipFiles(), 1);
    EXPECT_EQ(static_cast<uint32_t>(calc), Crc32Of("data", 4));
    EXPECT_EQ(static_cast<uint32_t>(stored), Crc32Of("data", 4) ^ 1);
    EXPECT_TRUE(log.Has("badcrc 1"));  // nothing fitted in 4 bytes
    EXPECT_TRUE(log.Has("skip 5 " + dest + "\\odd.txt 2"));
    EXPECT_TRUE(log.Has("skip 6 " + dest + "\\cut.bin 3"));
    EXPECT_EQ(ReadWholeFile(dest + "\\crc.txt"), ToBytes("before"));
    EXPECT_EQ(ReadWholeFile(dest + "\\cut.bin"), ToBytes("before"));
    EXPECT_FALSE(FileExists(dest + "\\big.txt"));
    EXPECT_FALSE(FileExists(dest + "\\odd.txt"));
    EXPECT_EQ(ReadWholeFile(dest + "\\ok.txt"), ToBytes("ok"));
    // With handlers installed, failures go to them alone and no message box appears.
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(HasLeftovers(dest));

    // Data cut short fails that entry only, before its file is touched.
    ZipBuilder whole;
    // The builder is kept in a variable because its centralOffset is needed below, after Build has
    // set it.
    const Bytes central = whole.Add(StoredMember("first.txt", ToBytes("1"))).Add(StoredMember("long.bin", Filled(50000, 9))).Build();
    // Keep the directory and end record, drop the tail of long.bin's data.
    Bytes cut = central;
    // first.txt takes 30 + 9 + 1 = 40 bytes: header, name and data. long.bin's header and name add
    // 38, so its data starts at 78 and is cut at 40078. Everything from there up to the directory
    // goes, which moves the directory 10000 bytes towards the front.
    cut.erase(cut.begin() + (30 + 9 + 1) + 30 + 8 + 40000, cut.begin() + whole.centralOffset);
    const std::string cutDest = dir + "\\cut";
    ForceDirectories(cutDest);
    WriteWholeFile(cutDest + "\\long.bin", ToBytes("previous"));
    TBatchUnZip cutZip;
    Configure(cutZip, WriteArchive(dir, "cut.zip", cut), cutDest);
    TEventLog cutLog;
    cutLog.Attach(cutZip);
    std::string warning;
    cutZip.OnCatalogueWarning = [&](TBatchUnZip&, const std::string& text) { warning = text; };
    // The directory's offsets no longer fit; the local-header scan still finds both.
    EXPECT_EQ(cutZip.UnZipFiles(), 1);
    EXPECT_NE(warning.find("local headers"), std::string::npos);
    // The entry is found and reported as cut short; first.txt before it is still written.
    EXPECT_TRUE(cutLog.Has("skip 7 " + cutDest + "\\long.bin 1"));
    EXPECT_EQ(cutLog.lines.back(), "complete 1");
    EXPECT_EQ(ReadWholeFile(cutDest + "\\first.txt"), ToBytes("1"));
    EXPECT_EQ(ReadWholeFile(cutDest + "\\long.bin"), ToBytes("previous"));
    EXPECT_FALSE(HasLeftovers(cutDest));
}

// A user interface whose message dispatch ends the run after some blocks, as
// a program that is asked to end mid-run does.
class EEnded : public Exception {
public:
    EEnded() : Exception("ended") {}
};

class TEndingUI : public TWindowlessUI {
public:
    // The number of dispatches that return normally: the count goes 2, 1, 0, and the third call
    // throws.
    int blocksLeft = 2;
    void ProcessMessages() override {
        if (--blocksLeft < 0) throw EEnded();
    }
};

TEST(BatchExtract, RunEndedMidEntryLeavesNoPartialFile) {
    const std::string dir = ScratchDir("ended");
    const std::string archive =
        WriteArchive(dir, "e.zip", ZipBuilder().Add(StoredMember("big.bin", Filled(200000, 5))).Build());
    for (bool existing : {false, true}) {
        const std::string dest = dir + (existing ? "\\existing" : "\\new");
        ForceDirectories(dest);
        // Makes the first pass start without the file even if an earlier run left one, since the
        // check below takes its presence as the outcome.
        RemoveFile(dest + "\\big.bin");
        if (existing) WriteWholeFile(dest + "\\big.bin", ToBytes("was here"));
        TBatchUnZip zip;
        Configure(zip, archive, dest);
        TEndingUI ui;
        zip.UI = &ui;
        // The exception is not turned into a skipped entry. It has to reach the caller, and the
        // temporary file must be removed on the way.
        EXPECT_THROW(zip.UnZipFiles(), EEnded) << existing;
        EXPECT_EQ(FileExists(dest + "\\big.bin"), existing);
        if (existing) {
            EXPECT_EQ(ReadWholeFile(dest + "\\big.bin"), ToBytes("was here"));
        }
        EXPECT_FALSE(HasLeftovers(dest)) << existing;
    }
}

// Empty files, encrypted or not, and folders read no block of data, where
// messages are dispatched otherwise: each of them dispatches them once.
class TCountingUI : public TWindowlessUI {
public:
    int dispatches = 0;
    void ProcessMessages() override { ++dispatches; }
};

TEST(BatchExtract, EntriesWithoutDataDispatchMessages) {
    const std::string dir = ScratchDir("dispatch");
    ZipBuilder builder;
    for (int i = 0; i < 20; ++i) {
        ZipMember empty = StoredMember("d" + std::to_string(i / 10) + "/e" + std::to_string(i), {});
        // Every second file is encrypted, so it has a 12-byte header to read although its content
        // is empty.
        if (i % 2) empty.password = "pw";
        builder.Add(empty);
    }
    builder.Add(StoredMember("folder/", {}));
    TBatchUnZip zip;
    Configure(zip, WriteArchive(dir, "empty.zip", builder.Build()), dir + "\\out");
    zip.ZipPassword = "pw";
    TCountingUI ui;
    zip.UI = &ui;
    zip.UnZipFiles();
    EXPECT_TRUE(FileExists(dir + "\\out\\d1\\e19"));
    // Twenty files and one folder, one dispatch each. It is a lower bound because further
    // dispatches do no harm.
    EXPECT_GE(ui.dispatches, 21);
}

// So does reading the directory, before any member is extracted: a window
// waits no longer for a directory of many entries than for one.
TEST(BatchExtract, ReadingTheDirectoryDispatchesMessages) {
    const std::string dir = ScratchDir("dispatch-directory");
    ZipBuilder builder;
    for (int i = 0; i < 30; ++i) builder.Add(StoredMember("f" + std::to_string(i) + ".txt", ToBytes("x")));
    TBatchUnZip zip;
    TCountingUI ui;
    zip.UI = &ui;
    zip.SetZipName(WriteArchive(dir, "many.zip", builder.Build()));
    // Reads the directory without extracting, so the dispatches counted below all come from this
    // step.
    zip.ReadCatalogue();
    EXPECT_EQ(zip.EntryCount(), 30);
    EXPECT_GE(ui.dispatches, 30);
}

// A caller's stream that refuses writes stands for a full disk.
class TFullStream : public TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    // Reports that none of the bytes were taken, without throwing, so the extractor has to compare
    // the result with what it asked for.
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
};

TEST(BatchExtract, RefusedWriteFailsTheEntryByName) {
    TBatchUnZip zip;
    zip.SetZipName(WriteArchive(ScratchDir("full"), "f.zip",
                                ZipBuilder().Add(StoredMember("a.txt", ToBytes("a"))).Add(StoredMember("b.txt", ToBytes("b"))).Build()));
    TEventLog log;
    log.Attach(zip);
    TFullStream full;
    EXPECT_EQ(zip.UnZipToMemory(&full, "*"), 0);
    // Each entry fails under its own name and index, so the first refusal does not end the run.
    // The stored name is used, as extraction to a stream has no target path.
    EXPECT_TRUE(log.Has("skip 8 a.txt 0"));
    EXPECT_TRUE(log.Has("skip 8 b.txt 1"));
}

TEST(BatchExtract, UnZipToMemory) {
    const std::string dir = ScratchDir("memory");
    const std::string archive = WriteArchive(dir, "m.zip",
                                             ZipBuilder()
                                                 .Add(StoredMember("GOODBYE.HTM", ToBytes("<html>top</html>")))
                                                 .Add(StoredMember("pages/goodbye.htm", ToBytes("<html>inner</html>")))
                                                 .Build());
    TBatchUnZip zip;
    zip.SetZipName(archive);
    TEventLog log;
    log.Attach(zip);
    TMemoryStream out;
    out.WriteBuffer("pre", 3);
    // The pattern ignores case but has to match the whole stored name, so the page below pages/ is
    // not taken.
    EXPECT_EQ(zip.UnZipToMemory(&out, "goodbye.htm"), 1);
    EXPECT_EQ(out.AsString(), "pre<html>top</html>");  // written from the stream's position

    log.lines.clear();
    TMemoryStream untouched;
    // Patterns are matched against names with backslashes, so one with a forward slash finds
    // nothing, although the archive stores it that way. The run still takes place and reports zero
    // entries.
    EXPECT_EQ(zip.UnZipToMemory(&untouched, "pages/goodbye.htm"), 0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"info 0 0", "complete 0"}));
    EXPECT_EQ(untouched.Size(), 0);

    log.lines.clear();
    // A blank pattern and a null stream are turned away before the run starts, so not even the
    // opening and closing events appear.
    EXPECT_EQ(zip.UnZipToMemory(&untouched, "   "), 0);
    EXPECT_EQ(zip.UnZipToMemory(nullptr, "goodbye.htm"), 0);
    EXPECT_TRUE(log.lines.empty());

    TMemoryStream inner;
    EXPECT_EQ(zip.UnZipToMemory(&inner, "*\\goodbye.htm"), 1);
    EXPECT_EQ(inner.AsString(), "<html>inner</html>");
    EXPECT_FALSE(FileExists(dir + "\\GOODBYE.HTM"));
}

TEST(BatchExtract, StopNowAndNotAZip) {
    const std::string dir = ScratchDir("stop");
    TBatchUnZip zip;
    Configure(zip, WriteArchive(dir, "s.zip", ZipBuilder().Add(StoredMember("a.txt", ToBytes("a"))).Build()), dir + "\\out");
    zip.FilesList = {"a.txt"};
    zip.OnStartUnZipInfo = [](TBatchUnZip&, int, int64_t, bool& stop) { stop = true; };
    EXPECT_EQ(zip.UnZipFiles(), 0);
    // The list is emptied even when the run is stopped at its first event, so a caller has to fill
    // it again before each run.
    EXPECT_TRUE(zip.FilesList.empty());
    EXPECT_FALSE(FileExists(dir + "\\out\\a.txt"));

    TBatchUnZip notZip;
    // A hundred letters contain no zip structure at all. That raises an exception, unlike a bad
    // entry, which is only reported.
    notZip.SetZipName(WriteArchive(dir, "text.zip", ToBytes(std::string(100, 't'))));
    try {
        notZip.UnZipFiles();
        FAIL() << "no error";
    } catch (const EIncompleteZip& e) {
        EXPECT_STREQ(e.what(), "Incomplete Zip File");
    }
}

}  // namespace

// A handler that sets Retry, after the cause is gone, has the entry processed
// again; one of OnBadCRC asks through RetryEntry. The system's code of a
// file that can't be created is there while the handler runs.
TEST(BatchExtract, RetryAfterAFailure) {
    const std::string dir = ScratchDir("retry");
    ZipMember damaged = StoredMember("crc.txt", ToBytes("crc"));
    damaged.crc ^= 1;
    const std::string archive = WriteArchive(
        dir, "r.zip",
        ZipBuilder().Add(StoredMember("blocked.txt", ToBytes("new"))).Add(damaged).Build());
    const std::string dest = dir + "\\out";
    RemoveFile(dest + "\\blocked.txt");  // an earlier run's
    // Puts a folder where the file should go, with another inside it. The file an earlier run left
    // under that name has to go first, or the folder could not be made.
    ForceDirectories(dest + "\\blocked.txt\\inside");
    TBatchUnZip zip;
    Configure(zip, archive, dest);
    std::vector<std::string> events;
    zip.OnSkippingFile = [&](TBatchUnZip& sender, TSkipReason reason, const std::string&, int, bool& retry) {
        events.push_back("skip " + std::to_string(reason));
        // A folder in the way gives the system no call to fail.
        EXPECT_EQ(sender.FailureCode(), 0);
        // The inner folder goes first because a folder that is not empty cannot be removed.
        RemoveFolder(dest + "\\blocked.txt\\inside");
        RemoveFolder(dest + "\\blocked.txt");
        retry = true;
    };
    int crcTries = 0;
    zip.OnBadCRC = [&](TBatchUnZip& sender, int32_t, int32_t, int) {
        events.push_back("badcrc");
        // The damage is permanent, so the handler must stop asking at some point. It requests a
        // retry after the first and second failure and lets the third stand, which gives three
        // "badcrc" events and no "end 1".
        if (++crcTries < 3) sender.RetryEntry();
    };
    zip.OnEndUnZip = [&](TBatchUnZip&, int index, const std::string&) { events.push_back("end " + std::to_string(index)); };
    EXPECT_EQ(zip.UnZipFiles(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"skip 3", "end 0", "badcrc", "badcrc", "badcrc"}));
    EXPECT_EQ(ReadWholeFile(dest + "\\blocked.txt"), ToBytes("new"));
    EXPECT_FALSE(FileExists(dest + "\\crc.txt"));

    // A folder that can't hold the file: the system's code comes with the skip.
    WriteWholeFile(dir + "\\plain", ToBytes("a file"));
    TBatchUnZip second;
    // The parent of this destination is an ordinary file, so the folder cannot be created and the
    // system returns an error.
    Configure(second, archive, dir + "\\plain\\sub");
    int code = 0;
    second.OnSkippingFile = [&](TBatchUnZip& sender, TSkipReason, const std::string&, int, bool&) {
        // Keeps the first code that is not 0, as the handler may be called for both entries. It
        // has to be read inside the handler, while the failure is current.
        if (!code) code = sender.FailureCode();
    };
    second.UnZipFiles();
    EXPECT_NE(code, 0);
    EXPECT_FALSE(SystemErrorText(code).empty());
}
