// The HTML view on real windows, under Wine in the tests: GIF and PNG
// pictures through the system's codec, where the layout puts them; the
// scroll bar, the wheel and the keys on a long page; none on a short one.
#include <gtest/gtest.h>

#include <string>

#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/toolkit_html.h"
#include "platform/toolkit/win32/toolkit_win32.h"
#include "support/test_support.h"
#include "support/window_shot.h"

namespace {

// 4 x 4 pictures in one colour, made with ImageMagick.
const uint8_t kRedPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x01, 0x03, 0x00, 0x00, 0x00, 0x93, 0x3F, 0x0C, 0x3D, 0x00,
    0x00, 0x00, 0x03, 0x50, 0x4C, 0x54, 0x45, 0xFF, 0x00, 0x00, 0x19, 0xE2, 0x09, 0x37, 0x00, 0x00, 0x00,
    0x0B, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0x60, 0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01, 0x2F,
    0x20, 0xDD, 0x31, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};
const uint8_t kGreenGif[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x04, 0x00, 0xF0, 0x00, 0x00, 0x00, 0xFF,
    0x00, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
    0x00, 0x00, 0x04, 0x00, 0x04, 0x00, 0x00, 0x02, 0x04, 0x84, 0x8F, 0x09, 0x05, 0x00, 0x3B,
};

// The view where the closing page has it.
class TPageForm : public TForm {
public:
    // With a border of one pixel, the view's inside runs from 9 to 583 across and from 9 to 367
    // down, 575 x 359 pixels. The sample points, the counted area and the scroll page of 359 in
    // the tests follow from these bounds, so change them together.
    explicit TPageForm(TApplication& application) : TForm(application, "PageForm"), hv(*this, "hv") {
        SetClientSize(592, 406);
        hv.SetBounds(8, 8, 577, 361);
    }
    THtmlView hv;
};

class HtmlViewWin32Test : public ::testing::Test {
protected:
    // Nothing rewinds the stream after the write, so the page shows only if LoadFromStream itself
    // begins at the start. The stream ends with this call, so the view must have taken the page by
    // then.
    void Load(const std::string& page) {
        TMemoryStream stream;
        stream.WriteBuffer(page.data(), static_cast<int32_t>(page.size()));
        form.hv.LoadFromStream(stream);
    }
    // Looks for a direct child of the form's window by window class. The result is null while that
    // window does not exist, so the form is shown first.
    HWND View() const { return FindWindowExA(TWin32Host::FormWindow(&form), nullptr, "THtmlView", nullptr); }

    // The order of these three members matters: the application is built on the host, and the form
    // comes from the application. Destruction runs the other way round.
    TWin32Host host;
    TApplication application{host};
    TPageForm& form = application.CreateForm<TPageForm>();
};

TMemoryStream StreamOf(const uint8_t* data, size_t size) {
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<int32_t>(size));
    return stream;
}

SCROLLINFO ScrollInfo(HWND window) {
    // The size and the mask must be filled in before the call. The other fields start at zero, so
    // a failed call reads as an empty range.
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(window, SB_VERT, &info);
    return info;
}

}  // namespace

TEST_F(HtmlViewWin32Test, GifAndPngPicturesShowWhereTheLayoutPutsThem) {
    TMemoryStream png = StreamOf(kRedPng, sizeof kRedPng);
    TMemoryStream gif = StreamOf(kGreenGif, sizeof kGreenGif);
    // Set before the page is loaded, so that the view can ask for its pictures. A null stream
    // stands for a picture that cannot be had, as with gone.jpg. The handler refers to locals of
    // this test and must not run after it ends.
    form.hv.OnImageRequest = [&](TObject&, const std::string& src, TMemoryStream*& stream) {
        stream = src == "red.png" ? &png : src == "green.gif" ? &gif : nullptr;
    };
    form.Show();
    Load("<body bgcolor=#0000ff><img src=red.png width=40 height=40><img src=green.gif width=40 height=40>"
         "<img src=gone.jpg alt=Gone width=60 height=40>");
    const TWindowShot shot = ShootClientArea(TWin32Host::FormWindow(&form));
    // The page starts 8 pixels inside the view's frame of one; the pictures
    // stand side by side on one line.
    const int left = 8 + 1 + 8, top = 8 + 1 + 8;
    // Colours read as 0xRRGGBB. With left at 17, the red picture covers columns 17 to 56, the
    // green one 57 to 96 and the missing one 97 to 156, so x = 37 and x = 77 are the middles of
    // the first two.
    EXPECT_EQ(shot.At(left + 20, top + 20), 0xFF0000u);
    EXPECT_EQ(shot.At(left + 60, top + 20), 0x00FF00u);
    // Two pixels from the left edge and near the bottom of the 40 rows: the 4 x 4 source must be
    // stretched over the whole 40 x 40 box to be red here.
    EXPECT_EQ(shot.At(left + 2, top + 38), 0xFF0000u);
    EXPECT_EQ(shot.At(left + 100, top + 20), 0x0000FFu) << "the page colour, inside the missing picture's frame";
    // Column 97 and row 17 are the top left corner of the missing picture's box.
    EXPECT_EQ(shot.At(left + 80, top), 0x808080u) << "the missing picture's frame";
    EXPECT_EQ(shot.At(300, 300), 0x0000FFu);
    SaveShot(shot, ScratchDir("shots") + "\\pictures.bmp");
}

TEST_F(HtmlViewWin32Test, APageOfEveryKindShowsItsColours) {
    form.Show();
    Load("<body bgcolor=#ffffee text=#202020 link=#0000cc>"
         "<center><h1>Welcome</h1></center>"
         "<p>Visit <a href=\"http://www.example.com/\">our site</a> &copy; 2026 &ndash; &euro;5."
         "<p align=right><font face=Arial size=2 color=red>small red Arial on the right</font>"
         "<ul><li>one<li><i>two</i><li><u>three</u></ul><ol><li>first<li>second</ol><hr>"
         "<table border=2 cellpadding=4 bgcolor=#ccffcc width=80%><tr><th>Name<th>Value"
         "<tr><td bgcolor=#ffcccc>cell<td>text that is long enough to wrap in its own cell of the table</table>"
         "<pre>  fixed    text\n\tafter a tab</pre>");
    const TWindowShot shot = ShootClientArea(TWin32Host::FormWindow(&form));
    SaveShot(shot, ScratchDir("shots") + "\\every-kind.bmp");
    // 575 and 359 are the view's 577 and 361 less one pixel of border on either side, so the frame
    // and the form around it stay out of the counts.
    auto count = [&](uint32_t colour) { return shot.Count(9, 9, 575, 359, [&](uint32_t p) { return p == colour; }); };
    // More than a third of the view, 69432 pixels, must still show the page colour behind all the
    // content.
    EXPECT_GT(count(0xFFFFEE), 577 * 361 / 3) << "the page colour";
    EXPECT_GT(count(0xCCFFCC), 2000) << "the table's colour";
    EXPECT_GT(count(0xFFCCCC), 300) << "the cell's colour";
    // Smoothed text blends into its background, so a range is matched instead of pure red. The
    // cell's 0xFFCCCC falls outside it, because its green of 0xCC is not below 0x80.
    const auto reddish = [](uint32_t p) { return (p >> 16) > 0xC0 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80; };
    EXPECT_GT(shot.Count(9, 9, 575, 359, reddish), 20) << "the red text";
    // The same idea for the link colour 0x0000CC. Body text of 0x202020 fails on its blue, which
    // is not above 0x90.
    const auto linkish = [](uint32_t p) { return (p >> 16) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) > 0x90; };
    EXPECT_GT(shot.Count(9, 9, 575, 359, linkish), 20) << "the link";
}

TEST_F(HtmlViewWin32Test, ALongPageScrollsByBarWheelAndKeys) {
    form.Show();
    Load("<p>short");
    // The handle is fetched once and used for both pages, so loading a new page must keep the same
    // window.
    HWND view = View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GetWindowLongA(view, GWL_STYLE) & WS_VSCROLL, 0) << "a short page has no scroll bar";

    std::string page;
    for (int i = 0; i < 200; ++i) page += "<p>Paragraph " + std::to_string(i) + " of a long page.";
    Load(page);
    ASSERT_NE(GetWindowLongA(view, GWL_STYLE) & WS_VSCROLL, 0) << "a long page has one";
    const SCROLLINFO info = ScrollInfo(view);
    EXPECT_EQ(info.nPos, 0);
    // Two hundred paragraphs at more than 20 pixels apiece.
    EXPECT_GT(info.nMax, 200 * 20);
    EXPECT_EQ(info.nPage, 361u - 2);

    SendMessageA(view, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(GetScrollPos(view, SB_VERT), 20);
    // The wheel distance is a signed value in the high word; a negative one scrolls down. Three
    // lines of 20 pixels take the position from 20 to 80.
    SendMessageA(view, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(GetScrollPos(view, SB_VERT), 80) << "a wheel notch: three lines";
    SendMessageA(view, WM_KEYDOWN, VK_NEXT, 0);
    // A page is the visible height less one line, which keeps a line of the old view in sight: 80
    // + 359 - 20 = 419.
    EXPECT_EQ(GetScrollPos(view, SB_VERT), 80 + 359 - 20);
    SendMessageA(view, WM_KEYDOWN, VK_END, 0);
    // nMax is the last pixel, not the count, hence the + 1. With nMax at 4999 and a page of 359
    // the last position would be 4641.
    EXPECT_EQ(GetScrollPos(view, SB_VERT), info.nMax + 1 - static_cast<int>(info.nPage));
    SendMessageA(view, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(GetScrollPos(view, SB_VERT), info.nMax + 1 - static_cast<int>(info.nPage)) << "not past the end";
    SendMessageA(view, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(GetScrollPos(view, SB_VERT), 0);
}
