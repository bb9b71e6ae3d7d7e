// The inner media archive: the banner's picture and address by the rules of
// action.txt and goto.txt, the welcome message and "Replay Message", the
// closing-page test, and what is left in tmp.
#include <dirent.h>

#include <algorithm>

#include "app/installer_fixture.h"

namespace {

// Puts different members into the inner archive, starts the installer and checks what the window
// makes of them. StartWithMedia seals the media into qrvi.zip inside the outer package; start-up
// unpacks that into the working folder, applies the banner rules, plays the welcome message and
// notes a closing page. The tests read the outcome from the form, from the calls recorded by host_
// and, through FolderNames, from the folder on disk. Since host_ lives through several starts, its
// lists are cleared wherever a test counts calls.
const Bytes kBanner = HeadlessBitmapFile(300, 60);

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, the same as one with nothing in it.
    // Names starting with a dot are skipped, which removes the entries for the folder and its
    // parent.
    if (DIR* dir = opendir(HostPath(folder).c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
    }
    // readdir promises no order, and the callers compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

class MediaArchiveTest : public InstallerTest {
protected:
    TForm1& StartWithMedia(const std::vector<ZipMember>& media) {
        // Even with no media the package holds a qrvi.zip, an archive without members.
        WriteInstaller(Package(DefaultControl(), media));
        return Start();
    }
};

TEST_F(MediaArchiveTest, BannerRules) {
    // This address stays when action.txt holds anything but "default". DistributorWebAddress is
    // the different fallback for a package whose action is default but whose goto.txt is missing
    // or refused.
    const std::string slot = WebAddressSlotValue();
    const struct {
        const char* name;
        std::vector<ZipMember> media;
        // Picture and address are decided separately: a package without banner.bmp keeps the
        // built-in picture and can still set the address through goto.txt.
        bool packageBanner;
        std::string address;
    } cases[] = {
        {"no action file: the package's banner and link",
         {Sealed("banner.bmp", kBanner), Sealed("goto.txt", "http://package.example/\r\nsecond line\r\n")},
         true, "http://package.example/"},
        {"Default in any letter case",
         {Sealed("action.txt", "Default\r\n"), Sealed("banner.bmp", kBanner), Sealed("goto.txt", "http://p.example/")},
         true, "http://p.example/"},
        {"default without goto.txt: the built-in address",
         {Sealed("action.txt", "DEFAULT"), Sealed("banner.bmp", kBanner)}, true, DistributorWebAddress()},
        {"default with a trailing blank keeps the built-in banner",
         {Sealed("action.txt", "default \r\n"), Sealed("banner.bmp", kBanner), Sealed("goto.txt", "http://p.example/")},
         false, slot},
        {"another action",
         {Sealed("action.txt", "keep"), Sealed("banner.bmp", kBanner), Sealed("goto.txt", "http://p.example/")}, false,
         slot},
        {"default without a banner picture",
         {Sealed("goto.txt", "http://p.example/")}, false, "http://p.example/"},
        {"goto.txt naming a program counts as missing",
         {Sealed("banner.bmp", kBanner), Sealed("goto.txt", "c:\\windows\\notepad.exe\r\n")}, true,
         DistributorWebAddress()},
        {"goto.txt with a file address counts as missing",
         {Sealed("goto.txt", "file:///c:/windows/notepad.exe")}, false, DistributorWebAddress()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row keeps the installer of one case apart from that of the next.
        UseFolder(c.name);
        host_.PictureFiles.clear();
        TForm1& form = StartWithMedia(c.media);
        EXPECT_EQ(DialogTexts(), std::vector<std::string>{});
        EXPECT_EQ(form.BannerAddress(), c.address);
        EXPECT_EQ(form.Banner.Hint(), "Click to visit " + c.address);
        // The width tells the pictures apart: kBanner is 300 wide, while the built-in banner has
        // width 0 on the headless toolkit.
        EXPECT_EQ(form.Banner.Picture().Width(), c.packageBanner ? 300 : 0);
        EXPECT_EQ(host_.PictureFiles.size(), c.packageBanner ? 1u : 0u);

        form.Banner.Click();
        // back() needs at least one entry. The list grows over the cases, so the last entry is the
        // one this click added.
        ASSERT_FALSE(host_.ShellCalls.empty());
        EXPECT_EQ(host_.ShellCalls.back(), (TShellCall{true, c.address, "", "", swShow}));
    }
}

// A package's banner that is no bitmap is like a missing one: the built-in
// banner stays and no message shows; the address still comes from goto.txt.
TEST_F(MediaArchiveTest, BannerThatIsNoBitmapFallsBackSilently) {
    TForm1& form = StartWithMedia({Sealed("banner.bmp", "not a bitmap"), Sealed("goto.txt", "http://p.example/")});
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{});
    EXPECT_FALSE(app_->Terminated());
    EXPECT_EQ(form.Banner.Picture().Width(), 0);
    EXPECT_EQ(form.BannerAddress(), "http://p.example/");
}

TEST_F(MediaArchiveTest, TmpKeepsOnlyTheWelcomeMessage) {
    TForm1& form = StartWithMedia({Sealed("banner.bmp", kBanner), Sealed("goto.txt", "http://p.example/"),
                                   Sealed("action.txt", "default"), Sealed("wizard.mp3", "ID3 sound"),
                                   Sealed("goodbye.htm", "<html></html>"), Sealed("thanks.jpg", "picture")});
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{});
    // The banner, address and action files are gone once used, and the closing page and the
    // picture are not left there either; the sound stays because a replay opens it again.
    EXPECT_EQ(FolderNames(Work("tmp")), std::vector<std::string>{"wizard.mp3"});
    EXPECT_EQ(ReadWholeFile(Work("tmp\\wizard.mp3")), ToBytes("ID3 sound"));
    EXPECT_TRUE(form.btnreplay.Visible());
    const std::string welcome = Work("tmp\\wizard.mp3");
    // Playing closes the player before it opens the file, even the first time, so a replay needs
    // no separate path and the click below gives the same three calls.
    EXPECT_EQ(host_.PlayerCalls, (std::vector<std::string>{"Close", "Open " + welcome, "Play"}));

    // A replay starts over from the beginning.
    host_.PlayerCalls.clear();
    form.btnreplay.Click();
    EXPECT_EQ(host_.PlayerCalls, (std::vector<std::string>{"Close", "Open " + welcome, "Play"}));
}

TEST_F(MediaArchiveTest, WithoutWelcomeMessageTheReplayButtonHides) {
    // The archive is not empty, so this shows that an unrelated member neither brings the button
    // up nor stays in tmp.
    TForm1& form = StartWithMedia({Sealed("readme.txt", "x")});
    EXPECT_FALSE(form.btnreplay.Visible());
    EXPECT_EQ(FolderNames(Work("tmp")), std::vector<std::string>{});
    EXPECT_EQ(host_.PlayerCalls, std::vector<std::string>{});
    EXPECT_FALSE(form.ClosingPage());
}

TEST_F(MediaArchiveTest, RefusingPlayerIsIgnored) {
    host_.PlayerRefuses = true;
    TForm1& form = StartWithMedia({Sealed("wizard.mp3", "ID3 sound")});
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{});
    // The button depends on the message being there, not on whether it could be played.
    EXPECT_TRUE(form.btnreplay.Visible());
    form.btnreplay.Click();
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{});
    // Once the file is gone, a replay does nothing.
    host_.PlayerCalls.clear();
    // The replay looks for the file before it touches the player; otherwise a "Close" would be
    // recorded here.
    RemoveFile(Work("tmp\\wizard.mp3"));
    form.btnreplay.Click();
    EXPECT_EQ(host_.PlayerCalls, std::vector<std::string>{});
}

TEST_F(MediaArchiveTest, ClosingPageIsFoundAtAnyDepth) {
    const struct {
        const char* name;
        const char* member;
        // Only the last part of the path counts, in any letter case, and it must match in full:
        // "pages/GoodBye.HTM" is found, "goodbye.html" is not.
        bool found;
    } cases[] = {
        {"top level", "goodbye.htm", true},
        {"in a folder", "pages/GoodBye.HTM", true},
        {"another page", "goodbye.html", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseFolder(c.name);
        TForm1& form = StartWithMedia({Sealed(c.member, "<html></html>")});
        EXPECT_EQ(form.ClosingPage(), c.found);
        EXPECT_EQ(FolderNames(Work("tmp")), std::vector<std::string>{});
    }
}

TEST_F(MediaArchiveTest, DamagedMediaArchiveIsReportedAndTheWindowStays) {
    // The outer archive is sound and its qrvi.zip unpacks normally; the failure comes only when
    // those bytes are opened as an archive themselves.
    WriteInstaller({Sealed("control.dat", DefaultControl()), Sealed("eula.txt", LongAgreement()),
                    Sealed("qrvi.zip", "this is not an archive")});
    TForm1& form = Start();
    ASSERT_EQ(host_.Dialogs.size(), 1u);
    EXPECT_EQ(host_.Dialogs[0].Kind, TDialogKind::Exception);
    EXPECT_FALSE(app_->Terminated());
    // Start-up had filled the window before the media step.
    EXPECT_EQ(form.Msg.Caption(), "Welcome");
    // The banner rules never ran, so the address is still the one set before the media step.
    EXPECT_EQ(form.BannerAddress(), WebAddressSlotValue());
}

TEST_F(MediaArchiveTest, NoMediaArchiveBesideTheExecutableDoesNothing) {
    TForm1& form = StartWithMedia({Sealed("wizard.mp3", "ID3 sound")});
    host_.PlayerCalls.clear();
    RemoveFile(Work("qrvi.zip"));
    RemoveFile(Work("tmp\\wizard.mp3"));
    // The first start showed the button and left the sound. Both are undone before the second,
    // direct call, so any work ExtractQrv did would show.
    form.btnreplay.Hide();
    form.ExtractQrv();
    EXPECT_FALSE(form.btnreplay.Visible());
    EXPECT_EQ(host_.PlayerCalls, std::vector<std::string>{});
    EXPECT_EQ(FolderNames(Work("tmp")), std::vector<std::string>{});
}

// The installer writes nothing beside itself: a user's own files of the
// extras' names there stay as they are, and links there are not followed.
// Its working folder is new, below the temporary folder, and goes with the
// window.
TEST_F(MediaArchiveTest, FilesBesideTheInstallerAreLeftAlone) {
    // The user's files must exist before the installer starts, under the very names it unpacks, or
    // nothing could be overwritten.
    ForceDirectories(Beside("tmp"));
    for (const char* name : {"qrvi.zip", "tmp\\banner.bmp", "tmp\\goto.txt", "tmp\\action.txt"})
        WriteWholeFile(Beside(name), ToBytes("the user's"));
    TForm1& form = StartWithMedia({Sealed("banner.bmp", kBanner), Sealed("goto.txt", "http://p.example/"),
                                   Sealed("wizard.mp3", "ID3 sound")});
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{});
    for (const char* name : {"qrvi.zip", "tmp\\banner.bmp", "tmp\\goto.txt", "tmp\\action.txt"})
        EXPECT_EQ(ReadWholeFile(Beside(name)), ToBytes("the user's")) << name;
    EXPECT_FALSE(FileExists(Beside("tmp\\wizard.mp3")));
    // The address comes from the package's goto.txt, which shows that the user's file of that name
    // was not read instead.
    EXPECT_EQ(form.BannerAddress(), "http://p.example/");

    const std::string work = form.WorkFolder();
    EXPECT_TRUE(work.starts_with(TemporaryFolder() + "setup-")) << work;
    // Sixteen characters follow "setup-", and the last 1 is the closing backslash.
    EXPECT_EQ(work.size(), TemporaryFolder().size() + std::string("setup-").size() + 16 + 1) << work;
    EXPECT_EQ(FolderNames(work), (std::vector<std::string>{"qrvi.zip", "tmp"}));
    // Another start gets another folder.
    const std::string first = work;
    // Destroying the application destroys its window and with it the working folder. form_ would
    // then dangle, so it is cleared, and the path is kept as a copy because the form can no longer
    // be asked.
    app_.reset();
    form_ = nullptr;
    EXPECT_FALSE(DirectoryExists(first)) << "the working folder goes with the window";
    TForm1& second = Start();
    EXPECT_NE(second.WorkFolder(), first);
    EXPECT_TRUE(DirectoryExists(second.WorkFolder()));
}
