// The installer run unattended (/S): the same start-up and run on the
// unattended host, which makes no window, shows nothing and answers for the
// user; what the window would have said reaches the run's log instead.

#include "app/installer_fixture.h"
#include "platform/toolkit/observed_host.h"

namespace {

class UnattendedTest : public InstallationRunTest {
protected:
    TForm1& StartUnattended(const std::vector<ZipMember>& members, const std::string& destination = {}) {
        WriteInstaller(members);
        app_ = std::make_unique<TApplication>(unattended_);
        app_->Title = ApplicationTitle();
        form_ = &app_->CreateForm<TForm1>(true);
        form_->DestinationOverride = destination;
        if (!app_->Terminated() && !form_->NoArchive()) form_->RunInstallation();
        return *form_;
    }

    std::vector<std::string> told_;
    TUnattendedHost unattended_{host_, [this](const TDialog& dialog, int) { told_.push_back(dialog.Text); }};
};

TEST_F(UnattendedTest, InstallsWithoutShowingAnythingOrStartingTheProgram) {
    // A package with a program to start, a welcome message and a closing page.
    const std::vector<ZipMember> media = {Sealed("wizard.mp3", "mp3"), Sealed("goodbye.htm", "<p>bye</p>")};
    TForm1& form = StartUnattended(Members(Control("quiet", {{5, "readme.txt"}}), {Sealed("readme.txt", "read me")},
                                           media));

    EXPECT_EQ(form.Outcome(), TRunOutcome::Installed);
    EXPECT_EQ(ReadWholeFile(Destination("quiet") + "readme.txt"), ToBytes("read me"));
    EXPECT_EQ(told_, std::vector<std::string>{"Product installed here: " + Destination("quiet")});
    EXPECT_EQ(host_.Dialogs, std::vector<TDialog>{});
    EXPECT_EQ(host_.ShellCalls, std::vector<TShellCall>{});
    EXPECT_EQ(host_.PlayerCalls, std::vector<std::string>{});
    EXPECT_EQ(host_.ModalForms, std::vector<std::string>{});
    // Nothing beside the executable: no media archive, no tmp folder.
    EXPECT_FALSE(FileExists(Beside("qrvi.zip")));
    EXPECT_FALSE(DirectoryExists(Beside("tmp")));
    // The shortcuts as the window's run makes them.
    EXPECT_EQ(host_.SavedLinks.size(), 2u);
}

TEST_F(UnattendedTest, InstallsIntoTheGivenFolder) {
    const std::string given = ScratchDir("given folder") + "\\My Tools";
    TForm1& form = StartUnattended(Members(Control("unused"), {Sealed("docs\\a.txt", "a")}), given);
    EXPECT_EQ(form.Outcome(), TRunOutcome::Installed);
    EXPECT_EQ(form.DestinationFolder(), given + "\\");
    EXPECT_EQ(ReadWholeFile(given + "\\docs\\a.txt"), ToBytes("a"));
}

TEST_F(UnattendedTest, RefusalsEndWithTheirMessageAndWriteNothing) {
    // No control file: start-up stops at the member check.
    TForm1& missing = StartUnattended({Sealed("eula.txt", "e"), Sealed("qrvi.zip", ArchiveOf({}))});
    EXPECT_EQ(missing.Outcome(), TRunOutcome::NotRun);
    EXPECT_EQ(told_, std::vector<std::string>{"Control.dat file not found!"});

    // No destination line.
    told_.clear();
    TForm1& noFolder = StartUnattended(Members(Control("nofolder", {{2, ""}}), {Sealed("a.txt", "a")}));
    EXPECT_EQ(noFolder.Outcome(), TRunOutcome::Refused);
    EXPECT_EQ(told_, std::vector<std::string>{"No destination folder specified!"});
    EXPECT_EQ(host_.Dialogs, std::vector<TDialog>{});
}

TEST(UnattendedAnswerTest, AnswersAsTheCommandAsked) {
    const struct {
        TDialog Dialog;
        int Answer;
    } rows[] = {
        {{TDialogKind::Plain, "note", "", mbOK}, idOK},
        {{TDialogKind::Error, "broken", "", mbOK}, idOK},
        {{TDialogKind::System, "Remove it?", "Uninstall", mbYesNo | mbIconQuestion}, idYes},
        {{TDialogKind::System, "Can't write a.txt", "Setup", 0x05 | mbIconError}, 2},  // Retry/Cancel: Cancel
        {{TDialogKind::System, "Go on?", "Setup", 0x01}, 2},                           // OK/Cancel: Cancel
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Dialog.Text);
        EXPECT_EQ(UnattendedAnswer(row.Dialog), row.Answer);
    }
}

}  // namespace
