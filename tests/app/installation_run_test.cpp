// The installation run on the headless toolkit: what is installed and
// skipped, the shortcut rules, the closing page, "Installation Done", the
// program start, the fatal messages, and the user's actions during a run.
#include <algorithm>
#include <filesystem>
#include <map>

#include "app/installer_fixture.h"
#include "app/uninstaller.h"

namespace {

// The file names the run must never install, and look-alikes it must.
const std::vector<std::pair<std::string, bool>> kPayload = {
    {"readme.txt", true},
    {"docs\\guide.txt", true},
    {"back.bmp", true},
    {"art\\formback.jpg", false},
    {"art\\deep\\FORMBACK.BMP", false},
    {"conf\\Control.Dat", false},
    {"media\\QRVI.ZIP", false},
    {"formback.jpg.txt", true},
};

}  // namespace

TEST_F(InstallationRunTest, InstallsThePayloadReportsAndEnds) {
    // Each member's bytes are derived from its own name, so a file that lands under another
    // member's name is caught by the content check and not only by its existence.
    std::vector<ZipMember> payload;
    for (const auto& [name, installed] : kPayload) payload.push_back(Sealed(name, "data of " + name));
    TForm1& form = StartAndAccept(Members(Control("dest"), payload));

    const std::string destination = Destination("dest");
    for (const auto& [name, installed] : kPayload) {
        SCOPED_TRACE(name);
        // One comparison covers both directions. The reserved names are skipped in whatever folder
        // and letter case they come, as in "art\\deep\\FORMBACK.BMP", but only as whole file
        // names: "back.bmp" and "formback.jpg.txt" must land.
        EXPECT_EQ(FileExists(destination + name), installed);
        if (installed) {
            EXPECT_EQ(ReadWholeFile(destination + name), ToBytes("data of " + name));
        }
    }
    // The drive letter as the drive box reports it, in lower case.
    ASSERT_EQ(host_.Dialogs.size(), 1u);
    // Compares the kind, text, caption and flags of the box in one go.
    EXPECT_EQ(host_.Dialogs[0], (TDialog{TDialogKind::System, "Product installed here: " + destination,
                                         "Installation Done", mbOK | mbIconInformation}));
    EXPECT_EQ(form.DestinationFolder(), destination);
    EXPECT_TRUE(form.ProgressBar1.Visible());
    EXPECT_EQ(form.ProgressBar1.Position(), 100);
    EXPECT_EQ(form.Image1.Height(), 411 - 11);
    EXPECT_EQ(host_.ShellCalls, std::vector<TShellCall>{});
    EXPECT_TRUE(app_->Terminated());
}

// Both payload members bear names the run skips, so neither lands, and yet the run must end like
// any other, with a full bar and the final box.
TEST_F(InstallationRunTest, ProgressEndsAt100WhenEveryMemberIsSkipped) {
    // Skipped members stay in the extractor's total, so only the run's own
    // last step brings the bar to its end.
    TForm1& form = StartAndAccept(Members(Control("skipped"), {Sealed("a\\control.dat", std::string(70000, 'c')),
                                                              Sealed("b\\qrvi.zip", std::string(70000, 'q'))}));
    EXPECT_FALSE(FileExists(Destination("skipped") + "a\\control.dat"));
    EXPECT_EQ(form.ProgressBar1.Position(), 100);
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{"Product installed here: " + Destination("skipped")});
}

// The bar is sampled from inside the run. Messages are dispatched before each block of input is
// read, and the file is four blocks of 32768 bytes, so four samples are due, taken with about
// none, a quarter, a half and three quarters of it written.
TEST_F(InstallationRunTest, ProgressFollowsTheBytesWritten) {
    std::vector<int> positions;
    const std::string big = Destination("progress") + "big.bin";
    // Scratch folders outlive a run. A big.bin left from an earlier one would satisfy the rule
    // below too soon and add samples taken before this file is begun.
    RemoveFile(big);
    // The rule is in place before the window exists, hence the test of form_ ahead of its use.
    host_.BatchUi.MessagesRule = [&] {
        // The bar as the window would repaint it between the blocks.
        if (form_ && FileExists(big)) positions.push_back(form_->ProgressBar1.Position());
    };
    TForm1& form = StartAndAccept(Members(Control("progress"), {Sealed("big.bin", std::string(4 * 32768, 'b'))}));
    // Ends the test on a wrong count, since front() and back() below need a vector that is not
    // empty.
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // A bar that never moves would also count as sorted; this rules it out.
    EXPECT_LT(positions.front(), positions.back());
    // The last sample comes before the last block is written, so 100 here would mean that the bar
    // runs ahead of the bytes.
    EXPECT_LT(positions.back(), 100);
    EXPECT_EQ(form.ProgressBar1.Position(), 100);
}

TEST_F(InstallationRunTest, ShortcutRules) {
    const struct {
        const char* name;
        std::vector<std::pair<int, std::string>> changes;
        // How many control lines the list keeps. With 9 lines index 9, the switch, is gone, and a
        // list without the switch gets no shortcuts.
        int lineCount;
        std::vector<int> unresolved;  // special folders the shell can't resolve
        // Compared in order as well as in content. The order is the installer's own and not that
        // of the codes: "dt,sp;su sm" still saves the Start Menu link first and the desktop link
        // last.
        std::vector<std::string> files;
    } cases[] = {
        {"SMDT: Start menu and desktop", {}, 10, {},
         {"C:\\Users\\user\\Start Menu\\Sample Tools.lnk", "C:\\Users\\user\\Desktop\\Sample Tools.lnk"}},
        {"every code, lower case, any order", {{6, "dt,sp;su sm"}}, 10, {},
         {"C:\\Users\\user\\Start Menu\\Sample Tools.lnk",
          "C:\\Users\\user\\Start Menu\\Programs\\Startup\\Sample Tools.lnk",
          "C:\\Users\\user\\Start Menu\\Programs\\Sample Tools.lnk", "C:\\Users\\user\\Desktop\\Sample Tools.lnk"}},
        {"switch with blanks around it", {{9, "  1 "}}, 10, {},
         {"C:\\Users\\user\\Start Menu\\Sample Tools.lnk", "C:\\Users\\user\\Desktop\\Sample Tools.lnk"}},
        {"a list of 9 lines", {}, 9, {}, {}},
        {"empty line 6", {{6, ""}}, 10, {}, {}},
        {"line 3 none", {{3, "none"}}, 10, {}, {}},
        {"line 4 none", {{4, "none"}}, 10, {}, {}},
        {"line 7 none", {{7, "none"}}, 10, {}, {}},
        {"line 7 empty", {{7, "  "}}, 10, {}, {}},
        {"switch 01", {{9, "01"}}, 10, {}, {}},
        {"switch yes", {{9, "yes"}}, 10, {}, {}},
        {"Start menu unresolved: the desktop still gets one", {}, 10, {kFolderStartMenu},
         {"C:\\Users\\user\\Desktop\\Sample Tools.lnk"}},
        {"a list of 8 lines installs without shortcuts", {}, 8, {}, {}},
    };
    // A copy to restore from: the case with an unresolved Start menu erases an entry, which would
    // otherwise be missing for the case after it too.
    const std::map<int, std::string> folders = host_.SpecialFolders;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseFolder(c.name);
        host_.SavedLinks.clear();
        host_.Dialogs.clear();
        host_.SpecialFolders = folders;
        // Erasing the entry makes the host fail to resolve that folder, and the run must pass over
        // this one link and still save the others.
        for (int folder : c.unresolved) host_.SpecialFolders.erase(folder);
        StartAndAccept(Members(Control(c.name, c.changes, c.lineCount), {Sealed("bin\\app.exe", "program")}));
        // An empty list means that no link at all may be saved.
        EXPECT_EQ(LinkFiles(), c.files);
        // Missing shortcuts are no error: each case, whatever its links, ends with the normal box
        // and no other.
        EXPECT_EQ(DialogTexts(), std::vector<std::string>{"Product installed here: " + Destination(c.name)});
    }
}

// The link takes its texts as they stand: the blank before " app.ico" and the one after
// "bin\\app.exe " are kept, whereas the program to start has its blanks cut off. The working
// folder is the target's folder without a closing backslash, but a target without a folder gets
// the destination itself, closing backslash included.
TEST_F(InstallationRunTest, ShortcutFieldsComeFromTheControlLines) {
    const std::string destination = Destination("fields");
    const struct {
        const char* name;
        std::string icon, target;
        TShellLink link;
    } cases[] = {
        {"target in a folder", " app.ico", "bin\\app.exe ",
         {destination + "bin\\app.exe ", destination + "bin", "", "Sample Tools", 0, 0, destination + " app.ico", 0}},
        {"target without a folder", "app.ico", "app.exe",
         {destination + "app.exe", destination, "", "Sample Tools", 0, 0, destination + "app.ico", 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host_.SavedLinks.clear();
        host_.Dialogs.clear();
        // "DT" alone asks for a single link, so the first saved link is the one to compare. The
        // payload is empty: the link is made although its target is not among the members.
        StartAndAccept(Members(Control("fields", {{3, c.icon}, {4, c.target}, {6, "DT"}}), {}));
        // Ends the test if there is no link, since the next line indexes it.
        ASSERT_EQ(host_.SavedLinks.size(), 1u);
        EXPECT_EQ(host_.SavedLinks[0].Link, c.link);
    }
}

// The program is index 5 of the control list. Blanks around it are cut off, and what is left is
// joined to the destination: " bin\\app.exe " starts destination + "bin\\app.exe". The working
// folder stays the destination and not its bin folder. An empty line or exactly "none" starts
// nothing; the comparison minds the letter case, so "None" is started as a file name.
TEST_F(InstallationRunTest, ProgramOfLine5) {
    const std::string destination = Destination("program");
    const struct {
        const char* name;
        std::string line;
        std::vector<TShellCall> calls;
    } cases[] = {
        {"a program", " bin\\app.exe ", {{true, destination + "bin\\app.exe", "", destination, swShow}}},
        {"None is a name, not the sentinel", "None", {{true, destination + "None", "", destination, swShow}}},
        {"none", "none", {}},
        {"empty", " ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All three recorders are emptied per case, because the checks below compare the complete
        // lists and the last player calls.
        host_.ShellCalls.clear();
        host_.PlayerCalls.clear();
        host_.Dialogs.clear();
        // The shell's answer does not matter: the installer ends either way.
        host_.ShellResult = 2;
        // The sound file gives the player something to play, so that a stop before the program
        // start can be told from a player that was never active.
        TForm1& form = StartAndAccept(
            Members(Control("program", {{5, c.line}}), {}, {Sealed("wizard.mp3", "ID3 sound")}));
        EXPECT_EQ(host_.ShellCalls, c.calls);
        EXPECT_EQ(DialogTexts(), std::vector<std::string>{"Product installed here: " + destination});
        EXPECT_TRUE(app_->Terminated());
        // The welcome message is stopped before a program starts.
        const std::vector<std::string> stop = {"Stop", "Close"};
        // The size is tested first, because end() - 2 is only valid with at least two calls
        // recorded.
        const bool stopped = host_.PlayerCalls.size() >= 2 &&
                             std::equal(stop.begin(), stop.end(), host_.PlayerCalls.end() - 2);
        // Stop and Close must be the last two calls exactly when a program is started.
        EXPECT_EQ(stopped, !c.calls.empty());
        // Without a program to start, the sound is left playing when the run ends.
        EXPECT_EQ(form.PlayerActive(), c.calls.empty());
    }
}

// Each of these ends the run before the extraction: one plain box under the application's title,
// the application terminated, and a bar that is shown already but has not left 0.
TEST_F(InstallationRunTest, FatalMessagesBeforeExtracting) {
    // A file stands where the third case needs a folder: its destination runs through
    // "file\\sub\\", which can't be created below a file.
    WriteWholeFile(ScratchDir("blocked") + "\\file", ToBytes("in the way"));
    const struct {
        const char* name;
        // The complete control text. Control's last argument cuts the list, so with 2 lines index
        // 2 does not exist and must be treated like a blank destination.
        std::string control;
        const char* message;
    } cases[] = {
        {"no destination", Control("unused", {{2, "  "}}), "No destination folder specified!"},
        {"a short list has no line 2", Control("unused", {}, 2), "No destination folder specified!"},
        {"a file in the way", Control("unused", {{2, FolderLine("blocked") + "file\\sub\\"}}),
         "Cant create destination directories!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host_.Dialogs.clear();
        TForm1& form = StartAndAccept(Members(c.control, {Sealed("readme.txt", "payload")}));
        ASSERT_EQ(host_.Dialogs.size(), 1u);
        EXPECT_EQ(host_.Dialogs[0], (TDialog{TDialogKind::Plain, c.message, ApplicationTitle(), mbOK}));
        EXPECT_TRUE(app_->Terminated());
        EXPECT_TRUE(form.ProgressBar1.Visible());
        EXPECT_EQ(form.ProgressBar1.Position(), 0);
        EXPECT_FALSE(FileExists(Destination("unused") + "readme.txt"));
    }
}

// A link that can't be saved surfaces as an exception box. In contrast to the fatal messages, the
// application does not terminate, and the window becomes usable again.
TEST_F(InstallationRunTest, UnwritableShortcutStopsTheRunAndKeepsTheWindow) {
    host_.RefuseLinks = true;
    WriteInstaller(Members(Control("refused"), {Sealed("bin\\app.exe", "program")},
                           {Sealed("goodbye.htm", "<html></html>")}));
    TForm1& form = Start();
    // The package holds a closing page and the window for it exists, so the page would be shown if
    // the run got that far. Only then does the empty list of modal forms below prove that the run
    // stopped at the shortcut.
    form.Form2 = &app_->CreateForm<TForm>("Form2");
    Accept(form);
    ASSERT_EQ(host_.Dialogs.size(), 1u);
    EXPECT_EQ(host_.Dialogs[0].Kind, TDialogKind::Exception);
    EXPECT_EQ(host_.Dialogs[0].Text, "Unable to create .lnk file");
    EXPECT_FALSE(app_->Terminated());
    EXPECT_EQ(host_.ModalForms, std::vector<std::string>{});
    // The files installed before the failure stay; this ending does not roll them back.
    EXPECT_TRUE(FileExists(Destination("refused") + "bin\\app.exe"));
    // The window stays open as before the run, ready to try again.
    EXPECT_FALSE(form.Installing());
    EXPECT_TRUE(form.SpeedButton1.Enabled());
    EXPECT_TRUE(form.drv.Enabled());
}

// Two runs of the same package: the first without the closing-page window, the second with it.
// They call RunInstallation directly, without going through the agreement.
TEST_F(InstallationRunTest, ClosingPageShowsBeforeTheFinalBox) {
    WriteInstaller(Members(Control("page"), {}, {Sealed("goodbye.htm", "<html></html>")}));
    TForm1& form = Start();
    // Makes sure the package's page was found; otherwise the first run would show no page for the
    // wrong reason.
    ASSERT_TRUE(form.ClosingPage());

    // Until the closing-page window exists, the run goes on without it.
    form.RunInstallation();
    EXPECT_EQ(host_.ModalForms, std::vector<std::string>{});
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{"Product installed here: " + Destination("page")});

    host_.Dialogs.clear();
    // The first run has ended, so a new start is needed. From here on the code goes through form_,
    // as form refers to the window of the first start.
    Start();
    form_->Form2 = &app_->CreateForm<TForm>("Form2");
    // Any value but 0 would do: if the page is never shown, the rule never runs and the check for
    // 0 fails.
    size_t dialogsWhileShown = 99;
    // Runs while the page is open and notes how many boxes have appeared by then. 0 here and one
    // box after the run together prove the order.
    host_.ModalRule = [&](TForm&) { dialogsWhileShown = host_.Dialogs.size(); };
    form_->RunInstallation();
    EXPECT_EQ(host_.ModalForms, std::vector<std::string>{"Form2"});
    EXPECT_EQ(dialogsWhileShown, 0u);
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{"Product installed here: " + Destination("page")});
}

// Clicks a control in the middle of the run, from the dispatch of messages between two blocks. The
// leaving controls must cancel and roll back; minimising or accepting again must change nothing.
TEST_F(InstallationRunTest, UserActionsDuringTheRun) {
    // Five blocks, so that messages are still dispatched after a.bin has been created and before
    // it is complete.
    const std::string big(5 * 32768, 'x');
    const struct {
        const char* name;
        const char* control;  // clicked on the first dispatch of messages
        bool completes;
    } cases[] = {
        {"NOT Accepted", "SpeedButton2", false},
        {"the leave button", "SpeedButton4", false},
        {"X", "Label4", false},
        {"minimise", "SpeedButton3", true},
        {"Accept again", "SpeedButton1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseFolder(c.name);
        host_.Dialogs.clear();
        host_.SavedLinks.clear();
        const std::string destination = Destination(c.name);
        // An a.bin left over from an earlier run would trigger the click before this run has begun
        // to write it.
        RemoveFile(destination + "a.bin");
        // One file exists already: a stopped run must leave it as it was.
        WriteWholeFile(destination + "b.bin", ToBytes("old"));
        // Stays null until the window is there, which keeps the rule idle during the start.
        TForm1* started = nullptr;
        bool clicked = false, acceptEnabled = true, driveEnabled = true;
        host_.BatchUi.MessagesRule = [&] {
            // Once the first payload file is part written.
            if (!started || clicked || !FileExists(destination + "a.bin")) return;
            // Set before the click, so that a dispatch nested in it, for instance while the
            // question is open, can't click again.
            clicked = true;
            // The two states are noted here and checked after the run, because they only count
            // while it is under way.
            acceptEnabled = started->SpeedButton1.Enabled();
            driveEnabled = started->drv.Enabled();
            // The control is looked up by its exact name among the window's controls and clicked
            // as a user would.
            for (TControl* control : started->Controls())
                if (control->Name() == c.control) control->Click();
            // A second run never starts, however it is asked for.
            started->RunInstallation();
        };
        // Leaving asks first; the user confirms.
        host_.DialogRule = [](const TDialog& dialog) { return dialog.Text == "Cancel the installation?" ? idYes : idOK; };
        WriteInstaller(Members(Control(c.name), {Sealed("a.bin", big), Sealed("b.bin", big)}));
        // Starting and accepting are separate steps here, so that started can be set in between;
        // the rule needs it as soon as the run begins.
        TForm1& form = Start();
        started = &form;
        for (int i = 0; i < 25; ++i) form.ScrollBar1.Scroll(TScrollCode::LineDown);
        form.SpeedButton1.Click();
        // The rule refers to variables of this pass of the loop and must not outlive them.
        host_.BatchUi.MessagesRule = nullptr;

        EXPECT_TRUE(clicked);
        EXPECT_FALSE(acceptEnabled);
        EXPECT_FALSE(driveEnabled);
        EXPECT_TRUE(app_->Terminated());
        // Both endings terminate the application, so the boxes, files and links have to tell them
        // apart.
        if (c.completes) {
            EXPECT_EQ(DialogTexts(), std::vector<std::string>{"Product installed here: " + destination});
            // Whole contents are compared: neither the click nor the refused second run may have
            // disturbed the files being written.
            EXPECT_EQ(ReadWholeFile(destination + "a.bin"), ToBytes(big));
            EXPECT_EQ(ReadWholeFile(destination + "b.bin"), ToBytes(big));
            EXPECT_EQ(host_.SavedLinks.size(), 2u);
        } else {
            // Stopped inside the first file: it is gone, the second never
            // started, nothing after the extraction happened, and the run
            // was rolled back.
            EXPECT_EQ(DialogTexts(), std::vector<std::string>{"Cancel the installation?"});
            EXPECT_FALSE(FileExists(destination + "a.bin"));
            EXPECT_FALSE(FileExists(destination + kInstallLogName));
            EXPECT_FALSE(FileExists(destination + kUninstallerName));
            EXPECT_EQ(ReadWholeFile(destination + "b.bin"), ToBytes("old"));
            EXPECT_EQ(host_.SavedLinks.size(), 0u);
            EXPECT_NE(form.ControlList(), nullptr);
        }
    }
}

// A folder entry as the packer writes one: no data, the folder attribute.
ZipMember FolderEntry(const std::string& name) {
    ZipMember member = StoredMember(name, Bytes{});
    member.externalAttributes = 0x10;
    return member;
}

// uninstall.log lists what the run created and nothing the user had before.
TEST_F(InstallationRunTest, InstallLogListsWhatTheRunCreated) {
    // Scratch folders outlive a run; this test needs them as new.
    std::filesystem::remove_all(HostPath(ScratchDir("logged")));
    std::filesystem::remove_all(HostPath(ScratchDir("logged-fresh")));
    const std::string destination = Destination("logged");
    ForceDirectories(destination + "docs");
    // This file and its folder exist before the run. The package replaces the file, and still
    // neither "docs" nor "docs\\old.txt" may appear in the log, or an uninstall would treat them
    // as the installer's own.
    WriteWholeFile(destination + "docs\\old.txt", ToBytes("the user's"));
    StartAndAccept(Members(Control("logged"), {Sealed("readme.txt", "new"), Sealed("docs\\old.txt", "replaced"),
                                               Sealed("docs\\new.txt", "new"), Sealed("bin\\deep\\app.exe", "new"),
                                               Sealed("art\\formback.jpg", "skipped"), FolderEntry("data/"),
                                               Sealed("data\\settings.ini", "new")}));
    // The log is compared byte for byte, so its order counts: folders first, each parent before
    // its child (bin, then bin\\deep), then the files in archive order, then the shortcuts. The
    // folder entry "data/" puts its folder ahead of bin. The skipped formback.jpg leaves no trace,
    // not even its folder art.
    EXPECT_EQ(ReadWholeFile(destination + kInstallLogName),
              ToBytes("folder data\r\nfolder bin\r\nfolder bin\\deep\r\n"
                      "file eula.txt\r\nfile readme.txt\r\nfile docs\\new.txt\r\nfile bin\\deep\\app.exe\r\n"
                      "file data\\settings.ini\r\n"
                      "shortcut C:\\Users\\user\\Start Menu\\Sample Tools.lnk\r\n"
                      "shortcut C:\\Users\\user\\Desktop\\Sample Tools.lnk\r\n"));

    // A destination the run made is listed itself.
    host_.Dialogs.clear();
    UseFolder("logged-fresh");
    const std::string fresh = Destination("logged-fresh") + "new\\";
    // The switch at index 9 is off, so no shortcut lines follow the files.
    StartAndAccept(Members(Control("logged-fresh", {{2, FolderLine("logged-fresh") + "new\\"}, {9, "0"}}),
                           {Sealed("readme.txt", "new")}));
    // "destination" comes first and stands for the folder itself, which needs no path.
    EXPECT_EQ(ReadWholeFile(fresh + kInstallLogName), ToBytes("destination\r\nfile eula.txt\r\nfile readme.txt\r\n"));
}

// The parser sorts each line into Entries or Refused. Five lines are accepted; sixteen are refused
// for climbing out, naming a root or a drive, having empty or "." parts, lacking a path, lying
// outside the shortcut places or being of an unknown kind.
TEST(InstallLogTest, ReadingRefusesEntriesOutsideTheirPlaces) {
    // A shortcut must lie directly in one of these folders and end in .lnk. A subfolder of the
    // desktop, a path through ".." and a file ending in .exe are each refused.
    const std::vector<std::string> places = {"C:\\Users\\user\\Desktop", "C:\\Users\\user\\Start Menu"};
    // The third line ends in a bare LF, which is accepted like CRLF. The blank line counts neither
    // as an entry nor as refused.
    const TParsedLog log = ParseInstallLog(
        "destination\r\nfolder bin\r\nfile bin\\app.exe\nshortcut c:\\users\\USER\\desktop\\Sample.lnk\r\n"
        "\r\n"
        "file ..\\outside.txt\r\n"
        "file bin\\..\\..\\outside.txt\r\n"
        "file \\Windows\\win.ini\r\n"
        "folder C:\\Windows\r\n"
        "file c:win.ini\r\n"
        "file bin\\\\app.exe\r\n"
        "file bin\\.\\app.exe\r\n"
        "folder \r\n"
        "file /etc/passwd\r\n"
        "shortcut C:\\Users\\user\\Documents\\Sample.lnk\r\n"
        "shortcut C:\\Users\\user\\Desktop\\..\\Sample.lnk\r\n"
        "shortcut C:\\Users\\user\\Desktop\\sub\\Sample.lnk\r\n"
        "shortcut C:\\Users\\user\\Desktop\\Sample.exe\r\n"
        "remove everything\r\n"
        "registered Quillon c:/Sample\r\n"
        "registered \r\n"
        "registered Software\\Classes\r\n",
        places);
    // Guards the four indexed reads below; the exact count follows before the fifth entry is read.
    ASSERT_GE(log.Entries.size(), 4u);
    EXPECT_EQ(log.Entries[0].Kind, TLogEntryKind::Destination);
    EXPECT_EQ(log.Entries[1].Kind, TLogEntryKind::Folder);
    EXPECT_EQ(log.Entries[1].Path, "bin");
    EXPECT_EQ(log.Entries[2].Kind, TLogEntryKind::File);
    EXPECT_EQ(log.Entries[2].Path, "bin\\app.exe");
    EXPECT_EQ(log.Entries[3].Kind, TLogEntryKind::Shortcut);
    ASSERT_EQ(log.Entries.size(), 5u);
    EXPECT_EQ(log.Entries[4].Kind, TLogEntryKind::Registration);
    // A registration is a name and not a path: the colon and the forward slash in it are accepted,
    // while "Software\\Classes", with its backslash, is refused.
    EXPECT_EQ(log.Entries[4].Path, "Quillon c:/Sample");
    EXPECT_EQ(log.Refused.size(), 16u);
}

// Names beyond ASCII: an entry flagged UTF-8 and one with an OEM name land
// under their UTF-8 names below a folder that control.dat gives in the ANSI
// code page; the program of line 5, also in ANSI, is the OEM-named entry.
TEST_F(InstallationRunTest, NamesBeyondAsciiLandAsTheyRead) {
    // \xFC is the letter ü in the ANSI code page; the destination below spells the same letter as
    // the UTF-8 bytes C3 BC, which is how the run must have converted it.
    const std::string ansiFolder = FolderLine("unicode") + "M\xFC" "ller\\";
    const std::string destination = "z:\\" + FolderLine("unicode") + "M\xC3\xBC" "ller\\";
    // The literal is split after \x9F because the letter e that follows is a hexadecimal digit and
    // would be read as part of the escape.
    const std::string flaggedName = "Stra\xC3\x9F" "e\\\xE6\x97\xA5\xE6\x9C\xAC.txt";  // Straße\日本.txt
    const std::string programName = "Gr\xC3\xB6\xC3\x9F" "e.exe";                       // Größe.exe
    ZipMember flagged = Sealed(flaggedName, "flagged");
    // Tells the reader of the archive to take this name as UTF-8. The other member lacks the flag,
    // so its name is read in the OEM code page.
    flagged.flags = kFlagUtf8Names;
    host_.ShellResult = 2;
    // One name in three encodings: ö and ß are F6 DF in the control line (ANSI), 94 E1 in the
    // archive (OEM) and C3 B6 C3 9F in programName (UTF-8).
    StartAndAccept(Members(Control("unicode", {{2, ansiFolder}, {5, "Gr\xF6\xDF" "e.exe"}}),
                           {flagged, Sealed("Gr\x94\xE1" "e.exe", "oem")}));
    EXPECT_EQ(ReadWholeFile(destination + flaggedName), ToBytes("flagged"));
    EXPECT_EQ(ReadWholeFile(destination + programName), ToBytes("oem"));
    // The program path built from the control line equals the path under which the OEM-named
    // member landed, so both conversions meet in the same file.
    EXPECT_EQ(host_.ShellCalls, (std::vector<TShellCall>{{true, destination + programName, "", destination, swShow}}));
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{"Product installed here: " + destination});
}
