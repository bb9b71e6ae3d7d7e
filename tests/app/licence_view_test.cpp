// The agreement's scroll bar and the window chrome: when "Accept" becomes
// enabled, and what the leave, minimise and close controls do.
#include "app/installer_fixture.h"

namespace {

int TopLine(TForm1& form) { return static_cast<THeadlessMemoPeer&>(*form.Memo1.Peer()).TopLine(); }

}  // namespace

class LicenceViewTest : public InstallerTest {
protected:
    TForm1& StartWithLines(int displayed) {
        host_.WrappedLineCount = displayed;
        WriteInstaller(Package(DefaultControl()));
        return Start();
    }
};

TEST_F(LicenceViewTest, LineStepsToTheEndEnableAccept) {
    TForm1& form = StartWithLines(40);
    ASSERT_EQ(form.ScrollBar1.Max(), 25);
    for (int i = 0; i < 24; ++i) form.ScrollBar1.Scroll(TScrollCode::LineDown);
    EXPECT_EQ(form.ScrollBar1.Position(), 24);
    EXPECT_EQ(TopLine(form), 24);
    EXPECT_FALSE(form.SpeedButton1.Enabled());
    form.ScrollBar1.Scroll(TScrollCode::LineDown);
    EXPECT_TRUE(form.SpeedButton1.Enabled());
    // Nothing disables it again.
    form.ScrollBar1.Scroll(TScrollCode::Top);
    form.ScrollBar1.Scroll(TScrollCode::LineUp);
    EXPECT_TRUE(form.SpeedButton1.Enabled());
}

TEST_F(LicenceViewTest, ThumbDragMovesNeitherViewNorAccept) {
    TForm1& form = StartWithLines(40);
    for (TScrollCode code : {TScrollCode::Track, TScrollCode::Position, TScrollCode::EndScroll}) {
        form.ScrollBar1.Scroll(code, 25);
        EXPECT_EQ(form.ScrollBar1.Position(), 25);
    }
    form.ScrollBar1.Scroll(TScrollCode::Bottom);
    EXPECT_EQ(TopLine(form), 0);
    EXPECT_FALSE(form.SpeedButton1.Enabled());
    // One line step at the end counts.
    form.ScrollBar1.Scroll(TScrollCode::LineDown);
    EXPECT_EQ(form.ScrollBar1.Position(), 25);
    EXPECT_TRUE(form.SpeedButton1.Enabled());
}

TEST_F(LicenceViewTest, PageStepsCountOneUnitEach) {
    TForm1& form = StartWithLines(40);
    form.ScrollBar1.Scroll(TScrollCode::PageDown);
    EXPECT_EQ(form.ScrollBar1.Position(), 1);
    EXPECT_EQ(TopLine(form), host_.MemoPageLines);
    for (int i = 0; i < 23; ++i) form.ScrollBar1.Scroll(TScrollCode::PageDown);
    EXPECT_FALSE(form.SpeedButton1.Enabled());
    form.ScrollBar1.Scroll(TScrollCode::PageDown);
    EXPECT_TRUE(form.SpeedButton1.Enabled());
}

TEST_F(LicenceViewTest, ShortAgreementReachesItsEndAtTheFirstStep) {
    for (int displayed : {15, 3, 0}) {
        SCOPED_TRACE(displayed);
        TForm1& form = StartWithLines(displayed);
        EXPECT_EQ(form.ScrollBar1.Max(), 0);
        EXPECT_FALSE(form.SpeedButton1.Enabled());
        form.ScrollBar1.Scroll(TScrollCode::LineDown);
        EXPECT_TRUE(form.SpeedButton1.Enabled());
    }
}

TEST_F(LicenceViewTest, LeaveButtonsEndWithoutStoppingTheWelcomeMessage) {
    for (TSpeedButton TForm1::*button : {&TForm1::SpeedButton2, &TForm1::SpeedButton4}) {
        TForm1& form = StartWithLines(40);
        host_.PlayerCalls.clear();
        (form.*button).Click();
        EXPECT_TRUE(app_->Terminated());
        EXPECT_EQ(form.ControlList(), nullptr);
        EXPECT_EQ(host_.PlayerCalls, std::vector<std::string>{});
        EXPECT_TRUE(form.PlayerActive());
    }
}

TEST_F(LicenceViewTest, CloseLabelStopsTheWelcomeMessageAndEnds) {
    TForm1& form = StartWithLines(40);
    host_.PlayerCalls.clear();
    form.Label4.Click();
    EXPECT_EQ(host_.PlayerCalls, (std::vector<std::string>{"Stop", "Close"}));
    EXPECT_FALSE(form.PlayerActive());
    EXPECT_TRUE(app_->Terminated());
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{});
}

TEST_F(LicenceViewTest, RefusingPlayerIsIgnoredAtClose) {
    TForm1& form = StartWithLines(40);
    host_.PlayerRefuses = true;
    form.Close();
    EXPECT_TRUE(form.PlayerActive());
    EXPECT_TRUE(app_->Terminated());
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{});
}

TEST_F(LicenceViewTest, MinimiseButton) {
    TForm1& form = StartWithLines(40);
    form.SpeedButton3.Click();
    EXPECT_EQ(form.WindowState(), TWindowState::Minimized);
    EXPECT_FALSE(app_->Terminated());
}

TEST_F(LicenceViewTest, ProgressBarTakesTheBottomOfTheBackground) {
    TForm1& form = StartWithLines(40);
    EXPECT_EQ(form.Image1.Height(), 411);
    form.ProgressBar1.Show();
    EXPECT_EQ(form.Image1.Height(), 400);
    EXPECT_EQ(form.ProgressBar1.Top(), 400);
    EXPECT_EQ(form.ProgressBar1.Width(), 563);
}
