// The agreement's scroll bar and the window chrome: when "Accept" becomes
// enabled, and what the leave, minimise and close controls do.
#include <functional>

#include "app/installer_fixture.h"

namespace {

// Drives the licence window as a user would and compares the scroll bar, the text view and the
// "Accept" button after each case. StartWithLines sets the number of wrapped lines the toolkit
// reports, writes an installer and starts it; steps then go to the bar or the memo, and TopLine
// reads the view's position from the headless peer, independently of the bar. Other tests end or
// minimise the window, or check text decoding, tab order and layout. Settings on host_ that shape
// the window must be made before it is created.
int TopLine(TForm1& form) { return static_cast<THeadlessMemoPeer&>(*form.Memo1.Peer()).TopLine(); }

}  // namespace

class LicenceViewTest : public InstallerTest {
protected:
    TForm1& StartWithLines(int displayed) {
        // The packaged agreement stays the same; this count alone decides how far the view can
        // scroll, so it has to be in place before Start.
        host_.WrappedLineCount = displayed;
        WriteInstaller(Package(DefaultControl()));
        return Start();
    }
};

// Each row moves the view or the bar of a 40-line agreement whose view shows
// 15 lines, so the bar runs from 0 to 25; the two must agree afterwards, and
// "Accept" is enabled exactly when line 40 has been on screen.
TEST_F(LicenceViewTest, ViewAndBarMoveTogetherAndAcceptFollowsTheLastLine) {
    using TStep = std::function<void(TForm1&)>;
    // A step runs only after the table is complete, so the lambdas capture by value; references to
    // these parameters would dangle by then.
    const auto bar = [](TScrollCode code, int times = 1, int trackPos = 0) -> TStep {
        return [=](TForm1& f) { for (int i = 0; i < times; ++i) f.ScrollBar1.Scroll(code, trackPos); };
    };
    // Keys go to the memo, so these steps test the opposite direction: the view moves first and
    // the bar has to follow.
    const auto key = [](TScrollCode code, int times = 1) -> TStep {
        return [=](TForm1& f) { for (int i = 0; i < times; ++i) f.Memo1.Scroll(code); };
    };
    // Positive counts scroll down and negative ones up, by lines, for both wheel helpers.
    const auto textWheel = [](int lines) -> TStep { return [=](TForm1& f) { f.Memo1.Wheel(lines); }; };
    const auto barWheel = [](int lines) -> TStep { return [=](TForm1& f) { f.ScrollBar1.Wheel(lines); }; };
    const struct {
        const char* name;
        std::vector<TStep> steps;
        int position;
        // Once given, acceptance stays: bottom then top ends at 0 with true, while dragging to 24
        // and back ends at 0 with false.
        bool accepted;
    } cases[] = {
        {"nothing moved", {}, 0, false},
        {"24 line steps", {bar(TScrollCode::LineDown, 24)}, 24, false},
        {"25 line steps", {bar(TScrollCode::LineDown, 25)}, 25, true},
        {"line steps past the end", {bar(TScrollCode::LineDown, 30)}, 25, true},
        {"one page is the visible lines", {bar(TScrollCode::PageDown)}, 15, false},
        {"two pages reach the end", {bar(TScrollCode::PageDown, 2)}, 25, true},
        {"page back", {bar(TScrollCode::PageDown), bar(TScrollCode::PageUp)}, 0, false},
        {"thumb dragged half way", {bar(TScrollCode::Track, 1, 12)}, 12, false},
        {"thumb dragged to the end", {bar(TScrollCode::Track, 1, 25)}, 25, true},
        {"thumb dragged beyond the range", {bar(TScrollCode::Track, 1, 99)}, 25, true},
        {"thumb released at the end", {bar(TScrollCode::Position, 1, 25)}, 25, true},
        {"thumb dragged down and back up", {bar(TScrollCode::Track, 1, 24), bar(TScrollCode::Track, 1, 0)}, 0, false},
        {"end of scrolling alone", {bar(TScrollCode::EndScroll)}, 0, false},
        {"bottom", {bar(TScrollCode::Bottom)}, 25, true},
        {"bottom then top stays accepted", {bar(TScrollCode::Bottom), bar(TScrollCode::Top)}, 0, true},
        {"wheel on the bar", {barWheel(9)}, 9, false},
        {"wheel on the bar to the end", {barWheel(27)}, 25, true},
        {"wheel on the text", {textWheel(6)}, 6, false},
        {"wheel on the text to the end", {textWheel(30)}, 25, true},
        {"wheel down and back up", {textWheel(30), textWheel(-30)}, 0, true},
        {"wheel up at the top", {textWheel(-3)}, 0, false},
        {"arrow keys on the text", {key(TScrollCode::LineDown, 3)}, 3, false},
        {"page keys on the text", {key(TScrollCode::PageDown, 2)}, 25, true},
        {"end key on the text", {key(TScrollCode::Bottom)}, 25, true},
        {"text then bar", {textWheel(10), bar(TScrollCode::LineDown, 2)}, 12, false},
        {"bar then text", {bar(TScrollCode::PageDown), key(TScrollCode::LineDown, 10)}, 25, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a new window, because an "Accept" enabled by an earlier case would never
        // go off again.
        TForm1& form = StartWithLines(40);
        // The table's positions rest on this range, 40 lines less the 15 in view, so nothing is
        // worth comparing if it differs.
        ASSERT_EQ(form.ScrollBar1.Max(), 25);
        for (const TStep& step : c.steps) step(form);
        EXPECT_EQ(form.ScrollBar1.Position(), c.position);
        EXPECT_EQ(TopLine(form), c.position) << "the view and the bar disagree";
        EXPECT_EQ(form.SpeedButton1.Enabled(), c.accepted);
    }
}

TEST_F(LicenceViewTest, AgreementThatFitsIsAcceptedAtOnce) {
    const struct {
        int displayed;
        int max;
        bool accepted;
    } cases[] = {{0, 0, true}, {3, 0, true}, {15, 0, true}, {16, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.displayed);
        TForm1& form = StartWithLines(c.displayed);
        EXPECT_EQ(form.ScrollBar1.Max(), c.max);
        EXPECT_EQ(form.SpeedButton1.Enabled(), c.accepted);
        // For 16 lines this single step reaches the end and enables the button; for the shorter
        // texts it has nowhere to go and must not take the acceptance back.
        form.ScrollBar1.Scroll(TScrollCode::LineDown);
        EXPECT_TRUE(form.SpeedButton1.Enabled());
    }
}

TEST_F(LicenceViewTest, LeaveButtonsEndWithoutStoppingTheWelcomeMessage) {
    // Both buttons must behave alike, so the loop takes them as pointers to members and presses
    // each on a new window.
    for (TSpeedButton TForm1::*button : {&TForm1::SpeedButton2, &TForm1::SpeedButton4}) {
        TForm1& form = StartWithLines(40);
        // Emptied after start-up, so that the list holds only the calls the click itself causes.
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
    // The order matters here: the player is stopped before it is closed, and only this path,
    // unlike the leave buttons, clears PlayerActive.
    EXPECT_EQ(host_.PlayerCalls, (std::vector<std::string>{"Stop", "Close"}));
    EXPECT_FALSE(form.PlayerActive());
    EXPECT_TRUE(app_->Terminated());
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{});
}

TEST_F(LicenceViewTest, RefusingPlayerIsIgnoredAtClose) {
    TForm1& form = StartWithLines(40);
    // The refusal begins only after start-up, so it is the closing calls that meet it.
    host_.PlayerRefuses = true;
    form.Close();
    // The flag stays set when the player refuses, yet the application still ends and no dialog
    // appears.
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
    // The bar takes 11 pixels, so the background shrinks from 411 to 400 and the bar starts where
    // it now ends; neither covers the other.
    EXPECT_EQ(form.Image1.Height(), 400);
    EXPECT_EQ(form.ProgressBar1.Top(), 400);
    EXPECT_EQ(form.ProgressBar1.Width(), 563);
}

// The agreement and the control lines are read once as UTF-8: with a
// byte-order mark, or well-formed without one; anything else is taken in the
// ANSI code page (Windows-1252 on the portable build).
TEST_F(LicenceViewTest, DistributorTextIsReadAsUtf8OrAnsi) {
    const struct {
        const char* name;
        // Some literals are split because a hex escape takes every hex digit after it: without the
        // break, the "e" after \x9F would become part of the escape.
        std::string bytes;
        // The result is UTF-8 in each case. In the ANSI row, E9 followed by a blank is not
        // well-formed UTF-8, so the code page applies and 93 and 94 become curly quotes.
        std::string shown;
    } cases[] = {
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\r\n",
         "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},
        {"UTF-8 without a mark", "Stra\xC3\x9F" "e\r\n", "Stra\xC3\x9F" "e"},
        {"ANSI", "Caf\xE9 \x93quoted\x94\r\n", "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D"},
        {"ASCII", "plain\r\n", "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseFolder(c.name);
        // The same bytes open both the control file and the agreement, so one row checks both
        // readers. Three control lines are enough for this start.
        std::string control = c.bytes;
        control += "d:\\\r\nProduct\\\r\n";
        WriteInstaller({Sealed("control.dat", control), Sealed("eula.txt", c.bytes + "second line\r\n"),
                        Sealed("qrvi.zip", ArchiveOf({}))});
        TForm1& form = Start();
        ASSERT_EQ(form.Memo1.Lines().Count(), 2);
        EXPECT_EQ(form.Memo1.Lines()[0], c.shown);
        ASSERT_NE(form.ControlList(), nullptr);
        EXPECT_EQ((*form.ControlList())[0], c.shown);
    }
}

TEST_F(LicenceViewTest, TabVisitsTheControlsInReadingOrder) {
    TForm1& form = StartWithLines(40);
    std::vector<std::string> names;
    // Names are compared as one list, so an additional or missing tab stop fails the test as well
    // as a wrong order.
    for (const TControl* control : form.TabOrder()) names.push_back(control->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"Memo1", "ScrollBar1", "drv", "SpeedButton1", "SpeedButton2",
                                               "btnreplay"}));
}

// The window is designed at 96 pixels per inch and grows with the display.
TEST_F(LicenceViewTest, LayoutAndFontsFollowTheDisplaysResolution) {
    const struct {
        int dpi;
        int width, height;
        int memoLeft, memoWidth, memoFont;
    } cases[] = {{96, 563, 411, 8, 528, 13}, {144, 845, 617, 12, 792, 20}, {192, 1126, 822, 16, 1056, 26}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        host_.ScreenPixelsPerInch = c.dpi;
        TForm1& form = StartWithLines(40);
        EXPECT_EQ(form.ClientWidth(), c.width);
        EXPECT_EQ(form.ClientHeight(), c.height);
        EXPECT_EQ(form.Image1.Width(), c.width) << "the background covers the window";
        EXPECT_EQ(form.Memo1.Left(), c.memoLeft);
        EXPECT_EQ(form.Memo1.Width(), c.memoWidth);
        EXPECT_EQ(form.Memo1.Font().Height, c.memoFont);
        // At 96 the banner is shown in its own size; at the other resolutions it must be stretched
        // to fill its scaled place.
        EXPECT_EQ(form.Banner.Stretch(), c.dpi != 96);
    }
}
