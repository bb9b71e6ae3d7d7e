// The portable toolkit on the headless host: the scroll bar's range and
// steps, the drive box's change event, alignment, closing, modal showing and
// the default error handling.
#include <gtest/gtest.h>

#include "platform/toolkit/headless/headless_toolkit.h"
#include "platform/toolkit/observed_host.h"
#include "platform/toolkit/toolkit.h"

namespace {

// A form of 200 x 100 with one control of each kind the tests use. The controls are built by their
// member initialisers, so they exist by the time the constructor's body lays them out.
class TTestForm : public TForm {
public:
    explicit TTestForm(TApplication& application) : TForm(application, "TestForm") {
        SetClientSize(200, 100);
        Background.SetAlign(TAlign::Client);
        // Only the height of 11 survives the bottom alignment: the bar is stretched from 10 to the
        // form's width of 200 and moved to the foot.
        Bar.SetBounds(0, 0, 10, 11);
        Bar.SetAlign(TAlign::Bottom);
    }
    TImage Background{*this, "Background"};
    TProgressBar Bar{*this, "Bar"};
    TScrollBar Scroll{*this, "Scroll"};
    TDriveComboBox Drives{*this, "Drives"};
    TSpeedButton Button{*this, "Button"};
};

// The order of the members matters: app keeps working with host, and form is created by app, so
// each must be built after the one it depends on. This form is the first one created, which makes
// it the main form.
class ToolkitTest : public ::testing::Test {
protected:
    THeadlessToolkit host;
    TApplication app{host};
    TTestForm& form = app.CreateForm<TTestForm>();
};

}  // namespace

TEST_F(ToolkitTest, ScrollBarRejectsARangeBelowItsMinimum) {
    try {
        // The arguments are position, minimum and maximum. A maximum of -1 under a minimum of 0 is
        // refused, and the earlier maximum of 100 stays in force.
        form.Scroll.SetParams(0, 0, -1);
        FAIL() << "no error";
    } catch (const EInvalidOperation& error) {
        EXPECT_STREQ(error.what(), "Scrollbar property out of range");
    }
    EXPECT_EQ(form.Scroll.Max(), 100);
    // A position outside a valid range is no error: 7 is pulled back to the maximum, 0.
    form.Scroll.SetParams(7, 0, 0);
    EXPECT_EQ(form.Scroll.Position(), 0);
}

// Each step starts from the position the one before it left. From 1, a page down gives 2; tracking
// to 9 is cut to 3, and a further line down stays there.
TEST_F(ToolkitTest, ScrollRequestsMoveWithinTheRange) {
    form.Scroll.SetParams(0, 0, 3);
    std::vector<std::pair<TScrollCode, int>> seen;
    form.Scroll.OnScroll = [&](TObject&, TScrollCode code, int& pos) { seen.push_back({code, pos}); };
    const struct {
        TScrollCode code;
        int trackPos;
        int position;
    } steps[] = {
        {TScrollCode::LineUp, 0, 0},   {TScrollCode::LineDown, 0, 1}, {TScrollCode::PageDown, 0, 2},
        {TScrollCode::Track, 9, 3},    {TScrollCode::LineDown, 0, 3}, {TScrollCode::Top, 0, 0},
        {TScrollCode::Bottom, 0, 3},   {TScrollCode::EndScroll, 0, 3},
    };
    for (const auto& step : steps) {
        form.Scroll.Scroll(step.code, step.trackPos);
        EXPECT_EQ(form.Scroll.Position(), step.position) << static_cast<int>(step.code);
        // The handler is given the position after it was limited to the range, so the tracking
        // step reports 3 and not 9.
        EXPECT_EQ(seen.back(), std::make_pair(step.code, step.position));
    }
    // The position the handler leaves is kept.
    form.Scroll.OnScroll = [](TObject&, TScrollCode, int& pos) { pos = 1; };
    // The request proposes 3, but the handler gets the position by reference and its 1 wins.
    form.Scroll.Scroll(TScrollCode::Bottom);
    EXPECT_EQ(form.Scroll.Position(), 1);
}

TEST_F(ToolkitTest, DriveBoxReportsOnlyChanges) {
    // The list is set before a second form is made, because the fixture's form was built while the
    // host still had its default drives.
    host.Drives = {"a: ", "c: [system]", "D: [data]"};
    TTestForm& boxed = app.CreateForm<TTestForm>();
    int changes = 0;
    boxed.Drives.OnChange = [&](TObject&) { ++changes; };
    EXPECT_EQ(boxed.Drives.Drive(), 'c');
    // Drive letters are compared without regard to case, so "C" is the drive already chosen and no
    // change is reported.
    boxed.Drives.SetDrive('C');
    EXPECT_EQ(changes, 0);
    boxed.Drives.SetDrive('d');
    EXPECT_EQ(boxed.Drives.Drive(), 'd');
    EXPECT_EQ(boxed.Drives.ItemIndex(), 2);
    // A letter that is not listed and an index past the three entries are ignored, without an
    // error or an event. The two changes counted at the end are those to d and to a.
    boxed.Drives.SetDrive('q');
    boxed.Drives.Select(7);
    EXPECT_EQ(boxed.Drives.Drive(), 'd');
    boxed.Drives.Select(0);
    EXPECT_EQ(boxed.Drives.Drive(), 'a');
    EXPECT_EQ(changes, 2);
}

TEST_F(ToolkitTest, BottomAlignedControlTakesRoomOnlyWhenShown) {
    // The bar takes 11 of the 100 pixels, which leaves 89 for the image; hiding the bar gives them
    // back.
    EXPECT_EQ(form.Background.Height(), 89);
    form.Bar.Hide();
    EXPECT_EQ(form.Background.Height(), 100);
    form.Bar.Show();
    EXPECT_EQ(form.Bar.Top(), 89);
    EXPECT_EQ(form.Bar.Width(), 200);
}

TEST_F(ToolkitTest, HandlerErrorsGoToTheErrorBox) {
    app.Title = "Setup";
    form.Button.OnClick = [](TObject&) { throw Exception("it broke"); };
    // The exception does not leave Click: it ends up as a dialog in the host's list, with the
    // application's title as caption.
    form.Button.Click();
    ASSERT_EQ(host.Dialogs.size(), 1u);
    EXPECT_EQ(host.Dialogs[0], (TDialog{TDialogKind::Exception, "it broke", "Setup", mbOK | mbIconError}));
    // A disabled button takes no clicks.
    form.Button.SetEnabled(false);
    form.Button.Click();
    EXPECT_EQ(host.Dialogs.size(), 1u);
}

TEST_F(ToolkitTest, ClosingTheMainFormEndsTheApplication) {
    TTestForm& second = app.CreateForm<TTestForm>();
    second.Show();
    // This form is not the main one, so closing it only hides it.
    second.Close();
    EXPECT_FALSE(second.Visible());
    EXPECT_FALSE(app.Terminated());

    bool asked = false;
    form.OnClose = [&](TObject&, TCloseAction& action) {
        asked = true;
        // Setting the action to None vetoes the close, and the application goes on running.
        action = TCloseAction::None;
    };
    form.Close();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(app.Terminated());
    form.OnClose = nullptr;
    form.Close();
    EXPECT_TRUE(app.Terminated());
    // Only the close that went through asked the host to quit; neither the vetoed one nor the
    // second form's did.
    EXPECT_EQ(host.QuitPosts, 1);
}

TEST_F(ToolkitTest, ModalFormAfterTheEndRequestClosesAtOnce) {
    TTestForm& second = app.CreateForm<TTestForm>();
    int shows = 0;
    second.OnShow = [&](TObject&) { ++shows; };
    // The rule plays the user: it closes the form as soon as the host shows it modally, or else
    // ShowModal would have nothing to end it.
    host.ModalRule = [](TForm& modal) { modal.Close(); };
    second.ShowModal();
    EXPECT_EQ(host.ModalForms, std::vector<std::string>{"TestForm"});
    EXPECT_FALSE(second.Visible());
    app.Terminate();
    second.ShowModal();
    // After Terminate the form still gets its OnShow, hence two shows, but the host is not asked
    // to run it modally, so its list keeps one entry.
    EXPECT_EQ(host.ModalForms.size(), 1u);
    EXPECT_FALSE(second.Visible());
    EXPECT_EQ(shows, 2);
}

// The installer's window goes through a host that logs its dialogs; it
// must lay out by the display's resolution all the same.
TEST(HostInFrontTest, FormsScaleByTheResolutionOfTheHostBehind) {
    THeadlessToolkit screen;
    screen.ScreenPixelsPerInch = 144;
    TObservedHost observed(screen, nullptr);
    TApplication app(observed);
    TTestForm& form = app.CreateForm<TTestForm>();
    EXPECT_EQ(form.Scaled(96), 144);
    // 563 * 144 / 96 is 844.5, which is rounded up to 845.
    EXPECT_EQ(form.Scaled(563), 845);
}
