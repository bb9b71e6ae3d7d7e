// The Win32 toolkit host on real windows, under Wine in the tests: pictures
// through the system's codecs, the agreement view's wrapped line count,
// scrolling and font, the scroll bar's requests, the drive list and the
// media player.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_stream.h"
#include "platform/stream.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/win32/toolkit_win32.h"
#include "support/test_support.h"

namespace {

// An 8 x 8 baseline JPEG, pure red, made with ImageMagick.
const uint8_t kRedJpeg[] = {
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
    0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF, 0xDB, 0x00, 0x43, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF, 0xC0,
    0x00, 0x11, 0x08, 0x00, 0x08, 0x00, 0x08, 0x03, 0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11,
    0x01, 0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xC4, 0x00,
    0x15, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x09, 0x0A, 0xFF, 0xC4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01,
    0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00, 0x17, 0xC5, 0x3A, 0xFE, 0x1F, 0xFF, 0xD9,
};

// A form with the agreement view and its scroll bar laid out as the
// installer lays them out.
class TViewForm : public TForm {
public:
    // The scroll bar is a control of its own beside the text: the view ends at 8 + 528 = 536, just
    // where the bar begins.
    explicit TViewForm(TApplication& application)
        : TForm(application, "ViewForm"), Memo1(*this, "Memo1"), ScrollBar1(*this, "ScrollBar1") {
        SetClientSize(563, 411);
        Memo1.SetBounds(8, 23, 528, 234);
        Memo1.SetFont(TFont{"MS Sans Serif", 13, false, clBlack});
        ScrollBar1.SetBounds(536, 33, 17, 208);
    }
    TMemo Memo1;
    TScrollBar ScrollBar1;
};

class Win32ToolkitTest : public ::testing::Test {
protected:
    // The host comes first because the application is built on it and must be destroyed before it.
    TWin32Host host;
    TApplication application{host};
};

// A bottom-up 24-bit BMP of width x height from rows given top row first.
Bytes BmpFile(int width, int height, const std::vector<std::vector<uint32_t>>& rows) {
    // A BMP row is padded to a multiple of four bytes: a width of 2 needs 6 bytes and takes (6 +
    // 3) & ~3 = 8.
    const int rowBytes = (width * 3 + 3) & ~3;
    // The pixels follow a file header of 14 bytes and an info header of 40. Everything starts as
    // zero, so fields not written below, such as the compression (0 is uncompressed), and the row
    // padding are already right.
    Bytes file(54 + static_cast<size_t>(rowBytes * height), 0);
    auto put32 = [&](size_t at, uint32_t value) {
        // BMP numbers are little-endian, so the lowest byte goes first, whatever the byte order of
        // the machine.
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    // A positive height marks the rows as stored bottom-up, which the offset computed in the loop
    // below relies on.
    put32(22, static_cast<uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t rgb = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            // The rows are flipped here: in a picture 2 wide and 3 high, the top row (y = 0) goes
            // to 54 + 2 * 8 = 70, the last row of the 78-byte file.
            const size_t at = 54 + static_cast<size_t>((height - 1 - y) * rowBytes + x * 3);
            file[at] = rgb & 0xFF;             // blue
            file[at + 1] = (rgb >> 8) & 0xFF;  // green
            file[at + 2] = rgb >> 16;          // red
        }
    return file;
}

TEST_F(Win32ToolkitTest, BitmapFileKeepsRowOrderAndColours) {
    const std::string path = ScratchDir("bitmap") + "\\picture.bmp";
    // Six different colours show up any swapped rows or columns, and 0x123456, with three
    // different channels, any swapped channels. The width of 2 also brings row padding into play.
    WriteWholeFile(path, BmpFile(2, 3, {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}, {0x123456, 0x000000}}));
    TBitmap picture;
    host.LoadPictureFile(path, picture);
    ASSERT_EQ(picture.Width(), 2);
    ASSERT_EQ(picture.Height(), 3);
    EXPECT_EQ(picture.Pixels(), (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x123456, 0x000000}));
}

TEST_F(Win32ToolkitTest, PicturesThatCantBeLoadedLeaveTheTargetAlone) {
    const std::string folder = ScratchDir("bad-pictures");
    // The first file is a sound picture of another format under a .bmp name, the second has the
    // right first two bytes but ends inside its header. Both must give the same error.
    WriteWholeFile(folder + "\\jpeg.bmp", Bytes(kRedJpeg, kRedJpeg + sizeof kRedJpeg));
    WriteWholeFile(folder + "\\cut.bmp", Bytes{'B', 'M', 1, 2, 3});
    TBitmap picture;
    // The marker pixel is for the missing file at the end; the malformed files are loaded into a
    // scratch bitmap.
    picture.SetPixels(1, 1, {0xABCDEF});
    for (const char* name : {"jpeg.bmp", "cut.bmp"}) {
        SCOPED_TRACE(name);
        TBitmap scratch;
        try {
            host.LoadPictureFile(folder + "\\" + name, scratch);
            ADD_FAILURE() << "loaded";
        } catch (const EInvalidGraphic& error) {
            EXPECT_STREQ(error.what(), "Bitmap image is not valid");
        }
    }
    // A missing file fails as a stream error, so it can be told from a file whose contents are
    // wrong.
    EXPECT_THROW(host.LoadPictureFile(folder + "\\missing.bmp", picture), EStreamError);
    EXPECT_EQ(picture.Pixels(), std::vector<uint32_t>{0xABCDEF});
}

TEST_F(Win32ToolkitTest, JpegDecodesFromTheStreamPosition) {
    TMemoryStream stream;
    // Three foreign bytes in front of the picture make the decoding fail if it starts at the
    // beginning of the stream and not at its position.
    stream.WriteBuffer("xyz", 3);
    stream.WriteBuffer(kRedJpeg, sizeof kRedJpeg);
    stream.SetPosition(3);
    TBitmap picture;
    host.DecodeJpeg(stream, picture);
    ASSERT_EQ(picture.Width(), 8);
    ASSERT_EQ(picture.Height(), 8);
    for (uint32_t pixel : picture.Pixels()) {
        // JPEG is lossy and decoders round differently, so the red is given some room. In the
        // lower 16 bits green is the high byte, so the second check keeps it from exceeding 0x10.
        EXPECT_GE(pixel >> 16, 0xF0u);
        EXPECT_LE(pixel & 0xFFFF, 0x1010u);
    }
}

TEST_F(Win32ToolkitTest, OtherDataIsNoJpeg) {
    const Bytes bmp = BmpFile(1, 1, {{0}});
    // The three inputs are a valid picture of another format, a JPEG cut off after four bytes, and
    // nothing at all.
    for (const Bytes& data : {bmp, Bytes{0xFF, 0xD8, 0xFF, 0xE0}, Bytes{}}) {
        TMemoryStream stream;
        if (!data.empty()) stream.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
        // Writing leaves the position at the end, so without this the decoder would find no data
        // in any of the cases.
        stream.SetPosition(0);
        TBitmap picture;
        try {
            host.DecodeJpeg(stream, picture);
            ADD_FAILURE() << "decoded " << data.size() << " bytes";
        } catch (const EInvalidGraphic& error) {
            EXPECT_STREQ(error.what(), "JPEG error #53");
        }
    }
}

TEST_F(Win32ToolkitTest, AgreementViewCountsWrappedLinesAndScrolls) {
    auto& form = application.CreateForm<TViewForm>();
    form.Memo1.SetText("one\ntwo\nthree\n");
    EXPECT_EQ(form.Memo1.DisplayedLineCount(), 3) << "a last empty line is not counted";

    std::string paragraph;
    // The words make one paragraph of 9000 characters without a line break, so any count above 2
    // for this text comes from wrapping.
    for (int i = 0; i < 1000; ++i) paragraph += "wrapping ";
    form.Memo1.SetText(paragraph + "\nlast");
    const int wrapped = form.Memo1.DisplayedLineCount();
    EXPECT_GT(wrapped, 40) << "the long paragraph wraps at the view's width";

    // The native control is looked up by its window class, so that the scrolling can be checked
    // against what the edit itself reports.
    HWND edit = FindWindowExA(TWin32Host::FormWindow(&form), nullptr, "Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetWindowLongA(edit, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL), 0) << "no scroll bars of its own";
    form.Memo1.ScrollView(TScrollCode::LineDown);
    form.Memo1.ScrollView(TScrollCode::LineDown);
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
    form.Memo1.ScrollView(TScrollCode::PageDown);
    const LRESULT afterPage = SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_GT(afterPage, 10) << "a page moves by the view's height";
    EXPECT_EQ(afterPage, 2 + form.Memo1.VisibleLineCount()) << "a page is the lines the view shows";
    form.Memo1.ScrollView(TScrollCode::Bottom);
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), wrapped - form.Memo1.VisibleLineCount())
        << "the bottom shows the last line at the view's foot";
    EXPECT_EQ(form.Memo1.TopLine(), wrapped - form.Memo1.VisibleLineCount());
}

// The characters of the edit's text that its font has no glyph for.
std::wstring MissingGlyphs(HWND edit) {
    // The buffer takes 511 characters and a terminator; a longer text would be checked only up to
    // there.
    wchar_t text[512] = {};
    GetWindowTextW(edit, text, 512);
    std::wstring drawn;
    // Line breaks and other control characters are left out, as a font may have no glyph for them
    // and they are not drawn.
    for (const wchar_t* c = text; *c; ++c)
        if (*c >= L' ') drawn += *c;
    HDC screen = GetDC(nullptr);
    // The font handle belongs to the edit, so it is only borrowed: the old object is selected back
    // before the context is released, and the font is not deleted.
    HGDIOBJ old = SelectObject(screen, reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)));
    std::vector<WORD> glyphs(drawn.size());
    // With this flag a character without a glyph yields 0xFFFF instead of the font's default
    // glyph. The result has one entry per character, so the same index serves both arrays.
    GetGlyphIndicesW(screen, drawn.c_str(), static_cast<int>(drawn.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    std::wstring missing;
    for (size_t i = 0; i < drawn.size(); ++i)
        if (glyphs[i] == 0xFFFF) missing += drawn[i];
    return missing;
}

// Gives the face name the font was created with, which is not necessarily the face the system
// draws with when that one is not installed.
std::string FaceOf(HWND edit) {
    LOGFONTA shape{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)), sizeof shape, &shape);
    return shape.lfFaceName;
}

// An agreement with letters the design's font lacks is drawn in a family
// that has them all, Latin ones too; one without keeps the design's font.
TEST_F(Win32ToolkitTest, AgreementViewDrawsEveryCharacterOfItsText) {
    auto& form = application.CreateForm<TViewForm>();
    // One edit window serves all three texts, so a change of face can only come from the text set
    // last.
    HWND edit = FindWindowExA(TWin32Host::FormWindow(&form), nullptr, "Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    form.Memo1.SetText("Plain text, caf\xC3\xA9.\n");
    EXPECT_EQ(FaceOf(edit), "MS Sans Serif");
    form.Memo1.SetText("Licence, caf\xC3\xA9 \xE2\x80\x94 \xE4\xBD\xBF\xE7\x94\xA8\xE8\xA8\xB1\xE8\xAB\xBE "
                       "\xE3\x81\x93\xE3\x81\xAE\xE5\xA5\x91\xE7\xB4\x84\n");
    // No particular family is expected, since that depends on the fonts installed; what counts is
    // that the chosen one has a glyph for every character of the text.
    EXPECT_EQ(MissingGlyphs(edit), L"") << "drawn in " << FaceOf(edit);
    EXPECT_NE(FaceOf(edit), "MS Sans Serif");
    form.Memo1.SetText("Plain again.\n");
    EXPECT_EQ(FaceOf(edit), "MS Sans Serif") << "the design's font comes back with a text it can draw";
}

TEST_F(Win32ToolkitTest, ScrollRequestsReachTheScrollBar) {
    auto& form = application.CreateForm<TViewForm>();
    form.ScrollBar1.SetParams(0, 0, 25);
    std::vector<std::pair<TScrollCode, int>> seen;
    form.ScrollBar1.OnScroll = [&](TObject&, TScrollCode code, int& position) { seen.push_back({code, position}); };
    // A scroll bar control reports to its parent, so the messages below go to the form's window
    // and name the bar by its handle in the last parameter.
    HWND window = TWin32Host::FormWindow(&form);
    HWND bar = FindWindowExA(window, nullptr, "ScrollBar", nullptr);
    ASSERT_NE(bar, nullptr);

    struct Row {
        WORD Code;
        WORD Place;
        TScrollCode Expected;
        int Position;
    };
    // Each row starts from the position left by the one before. The thumb codes carry their place
    // in the message; line down at 25, the maximum, is still reported but moves nothing.
    const Row rows[] = {
        {SB_LINEDOWN, 0, TScrollCode::LineDown, 1},  {SB_PAGEDOWN, 0, TScrollCode::PageDown, 2},
        {SB_THUMBTRACK, 20, TScrollCode::Track, 20}, {SB_THUMBPOSITION, 25, TScrollCode::Position, 25},
        {SB_LINEDOWN, 0, TScrollCode::LineDown, 25}, {SB_TOP, 0, TScrollCode::Top, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Code);
        // Emptied for each message, so the size check proves that one message causes exactly one
        // event.
        seen.clear();
        SendMessageA(window, WM_VSCROLL, MAKEWPARAM(row.Code, row.Place), reinterpret_cast<LPARAM>(bar));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].first, row.Expected);
        EXPECT_EQ(seen[0].second, row.Position);
        // The native bar must follow too, not only the toolkit's own idea of the position.
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), row.Position) << "the bar shows the position";
    }
}

TEST_F(Win32ToolkitTest, DriveEntriesBeginWithTheirLetter) {
    const std::vector<std::string> drives = host.DriveEntries();
    ASSERT_FALSE(drives.empty());
    bool haveC = false;
    for (const std::string& entry : drives) {
        SCOPED_TRACE(entry);
        ASSERT_GE(entry.size(), 2u);
        EXPECT_TRUE(entry[0] >= 'a' && entry[0] <= 'z');
        EXPECT_EQ(entry[1], ':');
        haveC = haveC || entry[0] == 'c';
    }
    // The C drive is expected both on Windows and under Wine, which sets one up in its prefix.
    EXPECT_TRUE(haveC);
}

TEST_F(Win32ToolkitTest, MediaPlayerReportsRefusals) {
    auto& form = application.CreateForm<TViewForm>();
    TMediaPlayer player(form, "MediaPlayer1");
    // The player is made here and not as a member of the form, so its native counterpart is
    // created and attached by hand before the first call.
    player.AttachPeer(host.CreatePeer(player));
    EXPECT_THROW(player.Play(), EMCIDeviceError) << "nothing is open";
    player.FileName = ScratchDir("media") + "\\missing.mp3";
    try {
        player.Open();
        ADD_FAILURE() << "opened a missing file";
    } catch (const EMCIDeviceError& error) {
        // The wording comes from the system and may differ between installations, so the test only
        // asks that there is some.
        EXPECT_STRNE(error.what(), "");
    }
    // The failed Open leaves the player closed, and closing it again must do no harm, so clean-up
    // code need not know whether opening worked.
    EXPECT_NO_THROW(player.Close()) << "closing a closed player";
}

}  // namespace
