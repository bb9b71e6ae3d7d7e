// The closing-page window on real windows, under Wine in the tests: the
// sample package's goodbye.htm and its picture, taken from a qrvi.zip made
// of the sample's media folder (given as --fixtures), painted over the
// copied background, and closed by a click on "Close" or by the close box.
// The window's picture is kept as closing-page.bmp in the scratch folder.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/build_settings.h"
#include "app/closing_page.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/win32/toolkit_win32.h"
#include "support/test_support.h"
#include "support/window_shot.h"
#include "support/zip_builder.h"

namespace {

constexpr uint32_t kBackdrop = 0x3050A0;  // the stand-in main window's background

// Stands in for the main window: what the closing page takes from it is
// its background picture.
class TMainStandIn : public TForm {
public:
    explicit TMainStandIn(TApplication& application) : TForm(application, "MainStandIn"), Image1(*this, "Image1") {
        SetClientSize(563, 411);
        Image1.SetBounds(0, 0, 563, 411);
        Image1.Picture().SetPixels(56, 41, std::vector<uint32_t>(56 * 41, kBackdrop));
    }
    TImage Image1;
};

// Steps run one after the other once the modal wait has begun, a little
// apart, so that the window handles what each step did before the next.
std::vector<std::function<void()>> g_steps;
void CALLBACK RunNextStep(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (g_steps.empty()) return;
    auto step = std::move(g_steps.front());
    g_steps.erase(g_steps.begin());
    if (!g_steps.empty()) SetTimer(nullptr, 0, 300, &RunNextStep);
    step();
}

class ClosingPageWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string folder = ScratchDir("package");
        qrvi_ = folder + "\\qrvi.zip";
        ZipBuilder media;
        for (const char* name : {"goodbye.htm", "thanks.jpg"}) {
            ZipMember member = StoredMember(name, ReadWholeFile(FixturePath(name)));
            member.password = ArchivePassword();
            media.Add(member);
        }
        WriteWholeFile(qrvi_, media.Build());
        main_ = &application_.CreateForm<TMainStandIn>();
        form_ = &application_.CreateForm<TForm2>(main_->Image1, qrvi_);
    }

    // Shows the window modally and runs the steps inside the wait; the last
    // must end it.
    void ShowWith(std::vector<std::function<void()>> steps) {
        g_steps = std::move(steps);
        SetTimer(nullptr, 0, 300, &RunNextStep);
        form_->ShowModal();
    }

    HWND Window() const { return TWin32Host::FormWindow(form_); }

    TWin32Host host_;
    TApplication application_{host_};
    std::string qrvi_;
    TMainStandIn* main_ = nullptr;
    TForm2* form_ = nullptr;
};

bool Warm(uint32_t rgb) {
    const int r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return r > 200 && b < r - 30 && g > b;
}
bool Dark(uint32_t rgb) { return (rgb >> 16) < 0x60 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60; }

}  // namespace

TEST_F(ClosingPageWin32Test, ShowsTheSamplePageWithItsPictureAndCloses) {
    // The "Close" button's middle, in the window and on the screen.
    const POINT close{548, 387};
    TWindowShot shot, hovered;
    ShowWith({
        [&] {
            shot = ShootClientArea(Window());
            POINT at = close;
            ClientToScreen(Window(), &at);
            SetCursorPos(at.x, at.y);
        },
        [&] { hovered = ShootClientArea(Window()); },
        [&] {
            // A click on "Close", as the mouse gives it.
            HWND button = ChildWindowFromPoint(Window(), close);
            if (!button || button == Window()) {
                ADD_FAILURE() << "no Close button";
                PostMessageA(Window(), WM_CLOSE, 0, 0);
                return;
            }
            SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
            SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
        },
    });
    EXPECT_FALSE(form_->Visible()) << "Close ends the wait";
    ASSERT_EQ(shot.Width, 592);
    ASSERT_EQ(shot.Height, 406);
    SaveShot(shot, ScratchDir("shots") + "\\closing-page.bmp");

    EXPECT_EQ(shot.At(2, 2), kBackdrop) << "the copied background";
    EXPECT_EQ(shot.At(300, 400), kBackdrop);
    EXPECT_EQ(shot.At(520, 395), 0xFFFFF6u) << "the Close button's face";
    EXPECT_EQ(shot.At(512, 376), 0x000000u) << "its frame";
    ASSERT_EQ(hovered.Width, 592);
    EXPECT_EQ(hovered.At(520, 395), 0xFFFF00u) << "yellow while the mouse is over it";
    // The page: white, with dark text (heading, paragraphs) and the warm picture.
    const int inside = 577 * 361;
    EXPECT_GT(shot.Count(8, 8, 577, 361, [](uint32_t p) { return p == 0xFFFFFF; }), inside / 2);
    EXPECT_GT(shot.Count(8, 8, 577, 361, Dark), 1500);
    EXPECT_GT(shot.Count(8, 8, 577, 361, Warm), 200 * 120 / 2) << "thanks.jpg is shown";
}

TEST_F(ClosingPageWin32Test, TheCloseBoxEndsTheWaitToo) {
    ShowWith({[&] { PostMessageA(Window(), WM_CLOSE, 0, 0); }});
    EXPECT_FALSE(form_->Visible());
    EXPECT_TRUE(form_->PageLoaded());
    EXPECT_FALSE(application_.Terminated());
}
