// Start-up: the payload probe, the member check and the loading of the
// control members, on installer-like files in a scratch folder.
#include "app/installer_fixture.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <utility>

namespace {

// Points the user's temporary folder elsewhere for its lifetime (nowhere
// when the folder is empty).
class TTemporaryFolderOverride {
public:
    // An empty folder saves nothing, so the destructor's loop then has nothing to restore. A test
    // can therefore declare the object unconditionally and decide per case whether it acts.
    explicit TTemporaryFolderOverride(const std::string& folder) {
        if (folder.empty()) return;
#ifdef _WIN32
        // Windows looks at TMP before TEMP when it picks the temporary folder, so both are
        // redirected; changing TEMP alone would have no effect while TMP is set.
        for (const char* name : {"TMP", "TEMP"}) {
            saved_.emplace_back(name, std::getenv(name) ? std::getenv(name) : "");
            SetEnvironmentVariableA(name, folder.c_str());
        }
#else
        saved_.emplace_back("TMPDIR", std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "");
        setenv("TMPDIR", HostPath(folder).c_str(), 1);
#endif
    }
    // Restoring in the destructor also covers an ASSERT_ that leaves the test early, so a
    // redirected folder doesn't leak into the tests that follow.
    ~TTemporaryFolderOverride() {
        for (const auto& [name, value] : saved_) {
#ifdef _WIN32
            // A null value deletes the variable, where an empty string would be a value of its
            // own.
            SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
#else
            if (value.empty()) unsetenv(name.c_str());
            else setenv(name.c_str(), value.c_str(), 1);
#endif
        }
    }

private:
    // Name and earlier value of each variable changed. An empty value stands for "was not set" and
    // makes the destructor remove the variable.
    std::vector<std::pair<std::string, std::string>> saved_;
};

}  // namespace

// 4096 filler bytes hold no archive directory, so the probe finds nothing. That isn't an error:
// the dialog is Plain and the application keeps running with its controls disabled, unlike a
// package that lacks a required member, which ends start-up.
TEST_F(InstallerTest, BareStubTakesTheNoArchivePath) {
    WriteWholeFile(exe_, ToBytes(std::string(4096, 'S')));
    TForm1& form = Start();

    ASSERT_EQ(host_.Dialogs.size(), 1u);
    EXPECT_EQ(host_.Dialogs[0].Kind, TDialogKind::Plain);
    EXPECT_EQ(host_.Dialogs[0].Text, "This program has no attached archive!");
    EXPECT_FALSE(app_->Terminated());
    EXPECT_TRUE(form.NoArchive());
    EXPECT_FALSE(form.PlayerActive());
    EXPECT_FALSE(form.drv.Enabled());
    EXPECT_FALSE(form.btnreplay.Enabled());
    EXPECT_FALSE(form.ScrollBar1.Enabled());
    EXPECT_EQ(form.Msg.Caption(), "Msg");
    EXPECT_EQ(form.BannerAddress(), DistributorWebAddress());
    EXPECT_EQ(form.Banner.Hint(), "Click to visit " + DistributorWebAddress());
    EXPECT_EQ(form.Image1.Picture().Width(), 584);
    EXPECT_FALSE(FileExists(Beside("qrvi.zip")));

    // The disabled scroll bar can't enable "Accept"; the drive box is dead.
    for (int i = 0; i < 200; ++i) form.ScrollBar1.Scroll(TScrollCode::LineDown);
    EXPECT_FALSE(form.SpeedButton1.Enabled());
    // Even a drive set from code leaves the destination empty, because without an archive there is
    // no control file to supply the folder part.
    form.drv.SetDrive('d');
    EXPECT_EQ(form.DestinationFolder(), "");
}

// Without an archive a missing built-in picture is tolerated: no second dialog appears, and the
// banner keeps its address but gets no hint. With a package the same lack is fatal, see
// MissingBuiltInBackgroundEndsStartUp.
TEST_F(InstallerTest, NoArchiveWithoutBuiltInPictureKeepsTheBanner) {
    host_.Resources.clear();
    WriteWholeFile(exe_, ToBytes("MZ"));
    TForm1& form = Start();

    EXPECT_EQ(DialogTexts(), std::vector<std::string>{"This program has no attached archive!"});
    EXPECT_TRUE(form.Image1.Picture().Empty());
    EXPECT_EQ(form.Banner.Hint(), "");
    EXPECT_EQ(form.BannerAddress(), DistributorWebAddress());
}

// The first row lacks two members and still expects a single dialog, which fixes the order:
// control.dat is looked for before eula.txt. The readme.txt member shows that further members
// neither satisfy nor disturb the check.
TEST_F(InstallerTest, MissingRequiredMemberIsReportedAndEndsStartUp) {
    const ZipMember control = Sealed("control.dat", DefaultControl());
    const ZipMember eula = Sealed("eula.txt", "terms");
    const ZipMember qrvi = Sealed("qrvi.zip", ArchiveOf({}));
    const ZipMember extra = Sealed("readme.txt", "payload");
    const struct {
        const char* name;
        std::vector<ZipMember> members;
        const char* message;
    } cases[] = {
        {"control and eula missing", {qrvi, extra}, "Control.dat file not found!"},
        {"control missing", {eula, qrvi}, "Control.dat file not found!"},
        {"eula missing", {control, qrvi}, "Eula.txt file not found!"},
        {"qrvi missing", {control, eula, extra}, "qrvi.zip file not found!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one host, so dialogs left from the previous pass would break the count
        // of one below.
        host_.Dialogs.clear();
        // Removed beforehand so that the FileExists check below can only be answered by this pass.
        RemoveFile(Beside("qrvi.zip"));
        WriteInstaller(c.members);
        Start();
        ASSERT_EQ(host_.Dialogs.size(), 1u);
        EXPECT_EQ(host_.Dialogs[0], (TDialog{TDialogKind::Error, c.message, "Error", mbOK | mbIconError}));
        EXPECT_TRUE(app_->Terminated());
        EXPECT_FALSE(FileExists(Beside("qrvi.zip")));
        // No working folder and no control list: the check comes before anything is unpacked, so a
        // refused package leaves nothing to clean up.
        EXPECT_EQ(form_->WorkFolder(), "");
        EXPECT_EQ(form_->ControlList(), nullptr);
    }
}

// Member names are matched without regard to case, both in the check and when the control file is
// then loaded; the line count proves the second part.
TEST_F(InstallerTest, UpperCaseMemberNamesPassTheCheck) {
    WriteInstaller({Sealed("CONTROL.DAT", DefaultControl()), Sealed("EULA.TXT", "terms"),
                    Sealed("QRVI.ZIP", ArchiveOf({}))});
    TForm1& form = Start();
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{});
    EXPECT_FALSE(app_->Terminated());
    ASSERT_NE(form.ControlList(), nullptr);
    EXPECT_EQ(form.ControlList()->Count(), 10);
}

TEST_F(InstallerTest, StartUpFillsTheWindow) {
    // Kept in a variable because the unpacked copy in the working folder is compared with it byte
    // for byte.
    const Bytes inner = ArchiveOf({Sealed("readme.txt", "inner")});
    // A file of the user's beside the installer keeps what it holds.
    WriteWholeFile(Beside("qrvi.zip"), ToBytes("the user's qrvi.zip"));
    WriteInstaller({Sealed("control.dat", DefaultControl()), Sealed("eula.txt", LongAgreement()),
                    Sealed("qrvi.zip", inner), Sealed("formback.jpg", HeadlessJpeg(600, 400))});
    TForm1& form = Start();

    EXPECT_EQ(DialogTexts(), std::vector<std::string>{});
    EXPECT_FALSE(app_->Terminated());
    EXPECT_EQ(form.Left(), 10);
    EXPECT_EQ(form.Top(), 10);
    EXPECT_EQ(form.Caption(), ApplicationTitle());
    EXPECT_EQ(form.Label3.Caption(), ProductHeading());
    EXPECT_TRUE(form.PlayerActive());
    EXPECT_FALSE(form.NoArchive());
    EXPECT_EQ(ReadWholeFile(Work("qrvi.zip")), inner);
    EXPECT_EQ(ReadWholeFile(Beside("qrvi.zip")), ToBytes("the user's qrvi.zip"));
    EXPECT_EQ(form.Memo1.Lines().Count(), 40);
    // The last of the 40 lines, so the agreement was neither cut short nor shifted.
    EXPECT_EQ(form.Memo1.Lines()[39], "Clause 40");
    EXPECT_EQ(form.ControlList()->Count(), 10);
    EXPECT_EQ((*form.ControlList())[2], "Sample\\");
    EXPECT_EQ(form.Msg.Caption(), "Welcome");
    // The package's own background, not the built-in one.
    EXPECT_EQ(form.Image1.Picture().Width(), 600);
    EXPECT_EQ(form.ScrollBar1.Min(), 0);
    // 40 lines less 15 gives 25; ScrollRangeFollowsTheDisplayedLines tries the limits of this
    // rule.
    EXPECT_EQ(form.ScrollBar1.Max(), 25);
    EXPECT_EQ(form.ScrollBar1.Position(), 0);
    EXPECT_EQ(form.ProgressBar1.Position(), 0);
    EXPECT_FALSE(form.ProgressBar1.Visible());
    EXPECT_FALSE(form.SpeedButton1.Enabled());
    EXPECT_EQ(form.DestinationFolder(), "c:\\Sample\\");
    // With a package the banner takes its address from the slot; the distributor's address belongs
    // to the start without an archive.
    EXPECT_EQ(form.BannerAddress(), WebAddressSlotValue());
    EXPECT_EQ(form.Banner.Hint(), "Click to visit " + WebAddressSlotValue());
}

// formback.jpg is optional: its absence brings no dialog, and the built-in picture, 584 by 386, is
// shown stretched.
TEST_F(InstallerTest, BuiltInBackgroundStandsInForFormback) {
    WriteInstaller(Package(DefaultControl()));
    TForm1& form = Start();
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{});
    EXPECT_EQ(form.Image1.Picture().Width(), 584);
    EXPECT_EQ(form.Image1.Picture().Height(), 386);
    EXPECT_TRUE(form.Image1.Stretch());
}

TEST_F(InstallerTest, MissingBuiltInBackgroundEndsStartUp) {
    host_.Resources.clear();
    WriteInstaller(Package(DefaultControl()));
    TForm1& form = Start();
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{"Cant load resource!"});
    EXPECT_TRUE(app_->Terminated());
    // The drive box and the scroll bar were not prepared.
    EXPECT_EQ(form.DestinationFolder(), "");
}

TEST_F(InstallerTest, MessageLineRules) {
    const struct {
        const char* control;
        const char* shown;
    } cases[] = {
        {"0\r\nc:\\\r\nf\\\r\n3\r\n4\r\n5\r\n6\r\n7\r\n", ""},            // 8 lines
        {"0\r\nc:\\\r\nf\\\r\n3\r\n4\r\n5\r\n6\r\n7\r\n  none \t\r\n", ""},  // the sentinel trimmed
        {"0\r\nc:\\\r\nf\\\r\n3\r\n4\r\n5\r\n6\r\n7\r\nNone\r\n", "None"},   // case counts
        {"0\r\nc:\\\r\nf\\\r\n3\r\n4\r\n5\r\n6\r\n7\r\n  Hello there \r\n9\r\n", "Hello there"},
        {"0\rc:\\\rf\\\r3\r4\r5\r6\r7\rCR only\r", "CR only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        WriteInstaller(Package(c.control));
        TForm1& form = Start();
        EXPECT_EQ(form.Msg.Caption(), c.shown);
    }
}

TEST_F(InstallerTest, DrivePreselection) {
    const struct {
        const char* control;
        char drive;
        const char* destination;
    } cases[] = {
        {"x\r\nd:\\\r\n  Apps\\Sample\\  \r\n", 'd', "d:\\Apps\\Sample\\"},
        {"x\r\n  D \r\nSample\\\r\n", 'd', "d:\\Sample\\"},
        {"x\r\nq:\\\r\nSample\\\r\n", 'c', "c:\\Sample\\"},  // no such drive: C stays
        {"x\r\n\r\nSample\\\r\n", 'c', "c:\\Sample\\"},      // empty line 1: C stays
        {"x\r\nd:\\\r\n", 'd', "d:\\"},                        // no line 2: no folder below the root
        {"x\r\n", 'c', "c:\\"},                                // one line only
        {"", 'c', "c:\\"},                                     // an empty control file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        host_.Dialogs.clear();
        WriteInstaller(Package(c.control));
        TForm1& form = Start();
        EXPECT_EQ(DialogTexts(), std::vector<std::string>{});
        EXPECT_EQ(form.drv.Drive(), c.drive);
        EXPECT_EQ(form.DestinationFolder(), c.destination);
    }
}

TEST_F(InstallerTest, DriveChoiceRecomputesTheDestination) {
    WriteInstaller(Package(DefaultControl()));
    TForm1& form = Start();
    // Select goes by position in the list and SetDrive by letter; both must trigger the
    // recalculation. The upper-case 'A' comes out as "a:".
    form.drv.Select(2);
    EXPECT_EQ(form.DestinationFolder(), "d:\\Sample\\");
    form.drv.SetDrive('A');
    EXPECT_EQ(form.DestinationFolder(), "a:\\Sample\\");
}

// The maximum is the number of displayed lines less 15, but never below 0: 16 lines give 1, while
// 15 and 3 both give 0.
TEST_F(InstallerTest, ScrollRangeFollowsTheDisplayedLines) {
    const struct {
        int displayed;
        int max;
    } cases[] = {{40, 25}, {16, 1}, {15, 0}, {3, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.displayed);
        host_.Dialogs.clear();
        // The host reports this as the wrapped line count whatever the agreement's text is. It has
        // to be set before Start(), which works out the range.
        host_.WrappedLineCount = c.displayed;
        WriteInstaller(Package(DefaultControl()));
        TForm1& form = Start();
        EXPECT_EQ(DialogTexts(), std::vector<std::string>{});
        EXPECT_EQ(form.ScrollBar1.Min(), 0);
        EXPECT_EQ(form.ScrollBar1.Max(), c.max);
    }
}

TEST_F(InstallerTest, FailingStartUpStepIsReportedAndEndsTheInstaller) {
    const struct {
        const char* name;
        bool noWorkFolder;
        Bytes background;
        const char* messagePart;
    } cases[] = {
        {"no working folder can be made", true, HeadlessJpeg(10, 10), "Cannot create a working folder"},
        {"background not a picture", false, ToBytes("not a picture"), "JPEG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, so files from the previous one can't influence it.
        UseFolder(c.name);
        host_.Dialogs.clear();
        // A temporary folder below a file, where no folder can be made.
        WriteWholeFile(Beside("file"), ToBytes("in the way"));
        // Lives until the end of the pass and so covers Start(). The second case passes an empty
        // string and keeps the real temporary folder.
        TTemporaryFolderOverride temporary(c.noWorkFolder ? Beside("file\\sub") : std::string());
        std::vector<ZipMember> members = Package(DefaultControl());
        // The first case carries a valid picture, so the working folder is the only thing that can
        // fail there.
        members.push_back(Sealed("formback.jpg", c.background));
        WriteInstaller(members);
        TForm1& form = Start();
        ASSERT_EQ(host_.Dialogs.size(), 1u);
        EXPECT_EQ(host_.Dialogs[0].Kind, TDialogKind::Error);
        EXPECT_NE(host_.Dialogs[0].Text.find(c.messagePart), std::string::npos) << host_.Dialogs[0].Text;
        EXPECT_TRUE(app_->Terminated());
        EXPECT_FALSE(form.SpeedButton1.Enabled());
    }
}

// Control members that do not decode (sealed with another password, or
// spoilt) make a damaged installer: it says so, ends and writes nothing.
TEST_F(InstallerTest, UndecodableControlMembersReportADamagedInstaller) {
    // Takes the member by value, so the sound package it is copied from stays as it was.
    auto underAnotherPassword = [](ZipMember member) {
        member.password = "another password";
        return member;
    };
    const std::vector<ZipMember> sound = Package(DefaultControl());
    std::vector<ZipMember> allForeign;
    // The names still pass the member check, so the failure comes at decoding and the message
    // differs from the "file not found" ones.
    for (const ZipMember& member : sound) allForeign.push_back(underAnotherPassword(member));
    std::vector<ZipMember> foreignEula = sound;
    foreignEula[1] = underAnotherPassword(foreignEula[1]);
    std::vector<ZipMember> foreignBackground = sound;
    // An optional background that is present must decode; the built-in picture doesn't stand in
    // for a damaged one.
    foreignBackground.push_back(underAnotherPassword(Sealed("formback.jpg", HeadlessJpeg(10, 10))));
    std::vector<ZipMember> spoiltControl = sound;
    // Flipping one bit of the stored checksum is enough: the password is right, but the unpacked
    // data no longer matches.
    spoiltControl[0].crc ^= 1;
    const struct {
        const char* name;
        std::vector<ZipMember> members;
    } cases[] = {
        {"every member under another password", allForeign},
        {"the agreement under another password", foreignEula},
        {"the background under another password", foreignBackground},
        {"the control file's CRC-32 spoilt", spoiltControl},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseFolder(c.name);
        host_.Dialogs.clear();
        WriteInstaller(c.members);
        TForm1& form = Start();
        ASSERT_EQ(host_.Dialogs.size(), 1u);
        EXPECT_EQ(host_.Dialogs[0], (TDialog{TDialogKind::Error, "This installer is damaged. Please download it again.",
                                             "Error", mbOK | mbIconError}));
        EXPECT_TRUE(app_->Terminated());
        EXPECT_FALSE(FileExists(Beside("qrvi.zip")));
        // Holds also where control.dat itself is sound and only the agreement or background fails,
        // so no partly loaded package may show in the form.
        EXPECT_EQ(form.ControlList(), nullptr);
        EXPECT_EQ(form.Memo1.Lines().Count(), 0);
        EXPECT_FALSE(form.SpeedButton1.Enabled());
    }
}

// A package glued to the stub by a plain file copy keeps the offsets the
// archive had alone; start-up finds its directory all the same.
TEST_F(InstallerTest, PackageGluedByAPlainCopyStartsUp) {
    ZipBuilder builder;
    for (const ZipMember& member : Package(DefaultControl())) builder.Add(member);
    // The 50000 bytes in front shift everything: the first member, recorded at offset 0, really
    // begins at 50000. Taken literally, that offset would point into the filler.
    Bytes file = ToBytes(std::string(50000, 'S'));
    const Bytes archive = builder.Build();
    file.insert(file.end(), archive.begin(), archive.end());
    WriteWholeFile(exe_, file);

    TForm1& form = Start();
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{});
    EXPECT_FALSE(form.NoArchive());
    // Reading the control lines needs the members' corrected positions too, so this goes further
    // than finding the directory.
    ASSERT_NE(form.ControlList(), nullptr);
    EXPECT_EQ(form.ControlList()->Count(), 10);
}
