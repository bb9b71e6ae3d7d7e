// The HTML view on Windows: a child window of its own class ("THtmlView")
// that lays the page out with GDI's font measures, decodes the pictures
// with the system's codecs (JPEG, BMP, GIF, PNG), paints the page
// off-screen and scrolls it with its own vertical scroll bar, the mouse
// wheel and the keys. A click on a link hands it to the control. The page
// is laid out in its own pixels, 96 to the inch as a browser's, and drawn
// enlarged by the display's resolution, as its window is.
#include <algorithm>
#include <climits>
#include <map>
#include <optional>

#include "platform/html/html_layout.h"
#include "platform/toolkit/toolkit_html.h"
#include "platform/toolkit/win32/toolkit_peer.h"
#include "platform/toolkit/win32/toolkit_picture.h"
#include "platform/win32/wide_text.h"

namespace {

// Reload decodes the document's pictures and calls Relayout, which hands this peer to LayOutHtml
// as its measurer. TextWidth, Metrics and PictureSize answer from the same fonts and pictures that
// painting uses later, so the pictures must be decoded before the layout. The result, layout_,
// holds items and links in page coordinates; PaintPage and LinkAt convert between page and window
// by the frame and scrollY_. Scroll bar, wheel and keys all end in ScrollTo, which keeps scrollY_
// in range. Fonts and the answers about installed faces are kept from page to page.
constexpr const char* kHtmlViewClass = "THtmlView";
// One line step of the scroll bar, the wheel and the arrow keys.
constexpr int kLineStep = 20;
// The frame around the page.
constexpr int kFrame = 1;
// Decoded pictures take memory by their pixels: beyond this many in all,
// the rest of a page's pictures show as missing.
constexpr int64_t kMaxPicturePixels = int64_t{16} << 20;

// The page's colours have red in the high byte, GDI's in the low one: 0xFF8000 becomes the
// COLORREF 0x000080FF.
COLORREF FromHtml(THtmlColor color) { return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF); }

// Goes through ToColorRef, so a system colour is turned into its present value before the bytes
// are swapped.
THtmlColor ToHtml(TColor color) {
    const COLORREF ref = ToColorRef(color);
    return static_cast<THtmlColor>(GetRValue(ref)) << 16 | static_cast<THtmlColor>(GetGValue(ref)) << 8 |
           GetBValue(ref);
}

// The key for the font cache. The NUL parts the face from the size, and the last character is the
// generic family: Arial, size 16, bold, generic 0 gives Arial, NUL, "16b0". A new font property
// must be added here, or two different fonts would share one handle.
std::string FontKey(const THtmlFont& font) {
    return font.Face + '\0' + std::to_string(font.Size) + (font.Bold ? "b" : "") + (font.Italic ? "i" : "") +
           (font.Underline ? "u" : "") + static_cast<char>('0' + static_cast<int>(font.Generic));
}

// What the font mapper is to look for when the face is not installed.
BYTE PitchAndFamily(THtmlGeneric generic) {
    switch (generic) {
    case THtmlGeneric::Monospace: return FIXED_PITCH | FF_MODERN;
    case THtmlGeneric::SansSerif: return VARIABLE_PITCH | FF_SWISS;
    case THtmlGeneric::Serif: break;
    }
    return VARIABLE_PITCH | FF_ROMAN;
}

// Being called at all means that the face exists; returning 0 ends the enumeration after the first
// match.
int CALLBACK NoteFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool IsInstalled(HDC dc, const TWideText& face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    // A LOGFONT holds 31 characters and a NUL, so a longer name cannot be asked for. An empty name
    // would enumerate all the families and so count as found.
    if (face.size() == 0 || face.size() >= LF_FACESIZE) return false;
    std::copy(face.c_str(), face.c_str() + face.size() + 1, wanted.lfFaceName);
    bool found = false;
    EnumFontFamiliesExW(dc, &wanted, &NoteFamily, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

class THtmlViewPeer : public TControlWindowPeer, private THtmlMeasurer {
public:
    explicit THtmlViewPeer(THtmlView& view)
        : TControlWindowPeer(view), view_(view), measure_(CreateCompatibleDC(nullptr)), dpi_(view.Owner().Scaled(96)) {
        RegisterViewClass();
        // Text is measured as it is drawn, enlarged, so that the words keep
        // their spaces whatever the fonts' widths at the larger size.
        ScaleToWindow(measure_.Get(), 0);
        CreateChild(kHtmlViewClass, WS_VSCROLL | WS_TABSTOP);
        Reload();
    }

    void Changed(TChange what) override {
        if (what == TChange::Lines) {
            Reload();
            // A page just loaded in the active window takes the keys and the wheel.
            if (IsWindowVisible(Handle()) && GetActiveWindow() == GetAncestor(Handle(), GA_ROOT)) SetFocus(Handle());
            return;
        }
        TControlWindowPeer::Changed(what);
        // The base class has moved the window by now; the lines are then broken anew for the new
        // width, with the scroll position kept as far as it still fits.
        if (what == TChange::Bounds) Relayout();
    }

private:
    static void RegisterViewClass() {
        static bool registered = false;
        if (registered) return;
        // One registration serves all views of the process, however many are created.
        registered = true;
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &THtmlViewPeer::WindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kHtmlViewClass;
        RegisterClassExA(&wc);
    }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // Only this peer makes windows of its class; none is attached yet
        // while the window is being created.
        auto* peer = static_cast<THtmlViewPeer*>(FromHandle(window));
        // The class is registered through the A call, so the default handling must be the A one
        // too, or text in messages would be misread.
        if (!peer) return DefWindowProcA(window, message, wParam, lParam);
        return peer->HandleMessage(message, wParam, lParam);
    }

    // ---- The page ------------------------------------------------------------------

    // Decodes the page's pictures and lays the page out from its top.
    void Reload() {
        pictures_.clear();
        int64_t pixels = 0;
        for (const std::string& src : HtmlPictureSources(view_.Document())) {
            const std::vector<uint8_t>* data = view_.PictureData(src);
            // A picture without data, or one that does not decode, gets no entry; PictureSize then
            // reports no size for it.
            if (!data || data->empty()) continue;
            TOwnedBitmap picture = DecodePicture(data->data(), data->size());
            const SIZE size = BitmapSize(picture.Get());
            if (!picture || size.cx <= 0 || size.cy <= 0) continue;
            pixels += int64_t{size.cx} * size.cy;
            // The sum is 64 bits wide so that large pictures cannot overflow it. The limit is
            // 16,777,216 pixels: one picture of 4096 by 4096 just fits, and whatever follows it is
            // left out.
            if (pixels > kMaxPicturePixels) break;
            pictures_.emplace(src, std::move(picture));
        }
        scrollY_ = 0;
        Relayout();
    }

    // Window pixels as the page's.
    int ToPage(int pixels) const { return pixels * 96 / dpi_; }

    // Draws the page's pixels on dc enlarged to the window's, from offset.
    void ScaleToWindow(HDC dc, int offset) const {
        SetGraphicsMode(dc, GM_ADVANCED);
        const FLOAT scale = static_cast<FLOAT>(dpi_) / 96;
        const XFORM toWindow{scale, 0, 0, scale, static_cast<FLOAT>(offset), static_cast<FLOAT>(offset)};
        SetWorldTransform(dc, &toWindow);
    }

    void Relayout() {
        const int width = std::max(ToPage(view_.Width() - 2 * kFrame), 1);
        viewHeight_ = std::max(ToPage(view_.Height() - 2 * kFrame), 1);
        THtmlDefaults defaults;
        defaults.FontName = view_.DefFontName;
        defaults.PreFontName = view_.DefPreFontName;
        defaults.FontSize = view_.DefFontSize;
        defaults.Background = ToHtml(view_.DefBackground);
        defaults.Text = ToHtml(view_.DefFontColor);
        layout_ = LayOutHtml(view_.Document(), width, *this, defaults);
        // A page longer than the view loses the scroll bar's width.
        if (layout_.Height > viewHeight_)
            layout_ = LayOutHtml(view_.Document(), std::max(width - ToPage(GetSystemMetrics(SM_CXVSCROLL)), 1), *this,
                                 defaults);
        itemFonts_.clear();
        itemAscents_.clear();
        for (const THtmlFont& font : layout_.Fonts) {
            itemFonts_.push_back(FontFor(font));
            itemAscents_.push_back(Metrics(font).Ascent);
        }
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(layout_.Height - 1, 0),
                        static_cast<UINT>(viewHeight_), 0, 0};
        SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
        ScrollTo(scrollY_, true);
    }

    int MaxScroll() const { return std::max(layout_.Height - viewHeight_, 0); }

    void ScrollTo(int y, bool force = false) {
        y = std::clamp(y, 0, MaxScroll());
        // A step at either end of the page changes nothing and so causes no repaint.
        if (y == scrollY_ && !force) return;
        scrollY_ = y;
        SetScrollPos(Handle(), SB_VERT, scrollY_, TRUE);
        // No erasing is asked for, as PaintPage covers the whole client area.
        InvalidateRect(Handle(), nullptr, FALSE);
    }

    // The link under a point of the window, or -1.
    int LinkAt(LPARAM lParam) const {
        const int x = ToPage(static_cast<short>(LOWORD(lParam)) - kFrame);
        const int y = ToPage(static_cast<short>(HIWORD(lParam)) - kFrame) + scrollY_;
        return layout_.LinkAt(x, y);
    }

    // ---- Measures for the layout -----------------------------------------------------

    HFONT FontFor(const THtmlFont& font) {
        // Each distinct font is created once and kept until the view goes, so the handles given
        // out stay valid through later layouts.
        const std::string key = FontKey(font);
        auto found = fonts_.find(key);
        if (found == fonts_.end()) {
            // The size is at least 1, since a height of 0 would let GDI pick a default. The minus
            // sign asks for the character height without the leading.
            TOwnedFont created(CreateFontW(-std::max(font.Size, 1), 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL,
                                           font.Italic, font.Underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, PitchAndFamily(font.Generic),
                                           InstalledFace(font.Face).c_str()));
            found = fonts_.emplace(key, std::move(created)).first;
        }
        return found->second.Get();
    }

    // The first installed face of a list; the first of all when none is,
    // for the font mapper to find the nearest of the font's family.
    TWideText InstalledFace(const std::string& faces) {
        std::string first;
        // Walks a list parted by commas, skipping empty entries. For "A,B" the positions are 0 and
        // 2; after the last entry the position is 4, past the length of 3, which ends the loop.
        // Spaces are not trimmed.
        for (size_t at = 0; at <= faces.size();) {
            size_t end = faces.find(',', at);
            if (end == std::string::npos) end = faces.size();
            const std::string face = faces.substr(at, end - at);
            at = end + 1;
            if (face.empty()) continue;
            if (first.empty()) first = face;
            auto known = installed_.find(face);
            // Enumerating families is slow, so the answer for a face is asked for once and then
            // remembered.
            if (known == installed_.end())
                known = installed_.emplace(face, IsInstalled(measure_.Get(), WideFromUtf8(face))).first;
            if (known->second) return WideFromUtf8(face);
        }
        // An empty list gives an empty name, and the mapper then goes by pitch, family and the
        // other properties.
        return WideFromUtf8(first);
    }

    // A piece of text and the font that has its characters.
    struct TFontRun {
        size_t From, To;  // in the UTF-16 text
        HFONT Font;
    };

    // The text in runs of the font and, for characters the font has no
    // glyph for, of the first installed fallback face that has them: Latin
    // faces carry no Chinese or Japanese, and the view does not count on
    // the system linking faces for it.
    std::vector<TFontRun> FontRuns(HDC dc, const THtmlFont& font, const TWideText& text) {
        HFONT primary = FontFor(font);
        std::vector<WORD> glyphs(text.size());
        {
            // The scope puts the old font back before the fallback search selects fonts of its
            // own.
            TSelectObject select(dc, primary);
            // One run in the font itself is enough for empty text, for a failed glyph lookup and
            // for text with no glyph marked as missing, 0xFFFF.
            if (text.size() == 0 ||
                GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                                 GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR ||
                std::find(glyphs.begin(), glyphs.end(), 0xFFFF) == glyphs.end())
                return {TFontRun{0, text.size(), primary}};
        }
        std::vector<TFontRun> runs;
        // Cuts the text wherever present and missing glyphs change over. Two Latin letters, two
        // Chinese ones and a Latin one give the runs 0 to 2, 2 to 4 and 4 to 5, the middle one in
        // a fallback font.
        for (size_t at = 0; at < text.size();) {
            const bool missing = glyphs[at] == 0xFFFF;
            size_t end = at;
            while (end < text.size() && (glyphs[end] == 0xFFFF) == missing) ++end;
            HFONT chosen = primary;
            // If no fallback has all the characters of the run, the font itself draws it, with its
            // sign for missing glyphs.
            if (missing) chosen = FallbackFor(dc, font, text.c_str() + at, end - at).value_or(primary);
            runs.push_back(TFontRun{at, end, chosen});
            at = end;
        }
        return runs;
    }

    // Finds a face that has all the characters of the run, keeping the size and style of the
    // wanted font. The order of the list decides when several would do.
    std::optional<HFONT> FallbackFor(HDC dc, const THtmlFont& font, const wchar_t* text, size_t count) {
        static constexpr const char* kFallbackFaces[] = {
            "Microsoft YaHei", "Yu Gothic", "Meiryo", "MS UI Gothic", "MS Gothic", "SimSun", "Malgun Gothic",
            "Microsoft JhengHei", "Segoe UI Symbol", "Arial Unicode MS", "WenQuanYi Zen Hei", "Noto Sans CJK JP",
            "Droid Sans Fallback", "DejaVu Sans",
        };
        std::vector<WORD> glyphs(count);
        for (const char* face : kFallbackFaces) {
            auto known = installed_.find(face);
            if (known == installed_.end())
                known = installed_.emplace(face, IsInstalled(measure_.Get(), WideFromUtf8(face))).first;
            // Without this test the font mapper would supply some other face under this name, and
            // the glyph check would be about that one.
            if (!known->second) continue;
            THtmlFont fallback = font;
            fallback.Face = face;
            HFONT candidate = FontFor(fallback);
            TSelectObject select(dc, candidate);
            if (GetGlyphIndicesW(dc, text, static_cast<int>(count), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) !=
                    GDI_ERROR &&
                std::find(glyphs.begin(), glyphs.end(), 0xFFFF) == glyphs.end())
                return candidate;
        }
        return std::nullopt;
    }

    // Measures one run in its own font; TextWidth adds these widths up and PaintText advances by
    // them, so text ends where the layout expects it.
    int RunWidth(HDC dc, const TWideText& text, const TFontRun& run) {
        TSelectObject select(dc, run.Font);
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str() + run.From, static_cast<int>(std::min<size_t>(run.To - run.From, INT_MAX)),
                              &size);
        return size.cx;
    }

    int TextWidth(const THtmlFont& font, std::string_view text) override {
        const TWideText wide = WideFromUtf8(std::string(text));
        int width = 0;
        for (const TFontRun& run : FontRuns(measure_.Get(), font, wide)) width += RunWidth(measure_.Get(), wide, run);
        return width;
    }

    // A line is as high as the font asks, its leading shared above and
    // below the text, as browsers space lines.
    THtmlFontMetrics Metrics(const THtmlFont& font) override {
        // With an ascent of 15, a descent of 4 and a leading of 3, 1 goes above and 2 below: 16
        // and 6, together the full 22. Taking the rest for the lower part loses no pixel to the
        // rounding.
        TSelectObject select(measure_.Get(), FontFor(font));
        TEXTMETRICW metrics{};
        GetTextMetricsW(measure_.Get(), &metrics);
        const int above = metrics.tmExternalLeading / 2;
        return THtmlFontMetrics{metrics.tmAscent + above, metrics.tmDescent + metrics.tmExternalLeading - above};
    }

    // Draws text on the baseline, in runs of the fonts that have its characters.
    void PaintText(HDC dc, const THtmlFont& font, const std::string& text, int left, int baseline) {
        const TWideText wide = WideFromUtf8(text);
        // Aligning on the baseline lets runs in fonts of different heights stand on one line. The
        // old alignment is restored for whatever is drawn next.
        const UINT align = SetTextAlign(dc, TA_BASELINE | TA_LEFT);
        for (const TFontRun& run : FontRuns(dc, font, wide)) {
            TSelectObject select(dc, run.Font);
            TextOutW(dc, left, baseline, wide.c_str() + run.From, static_cast<int>(run.To - run.From));
            left += RunWidth(dc, wide, run);
        }
        SetTextAlign(dc, align);
    }

    // Answers from what Reload decoded; no value means that the picture is missing and the layout
    // must do without its size.
    std::optional<THtmlSize> PictureSize(const std::string& src) override {
        const auto found = pictures_.find(src);
        if (found == pictures_.end()) return std::nullopt;
        const SIZE size = BitmapSize(found->second.Get());
        return THtmlSize{size.cx, size.cy};
    }

    // ---- Painting ----------------------------------------------------------------------

    void Paint() {
        PaintBuffered(Handle(), [this](HDC dc, const RECT& client) { PaintPage(dc, client); });
    }

    void PaintPage(HDC dc, const RECT& client) {
        TOwnedBrush page(CreateSolidBrush(FromHtml(layout_.Background)));
        FillRect(dc, &client, page.Get());
        SetBkMode(dc, TRANSPARENT);
        {
            const int saved = SaveDC(dc);
            IntersectClipRect(dc, kFrame, kFrame, client.right - kFrame, client.bottom - kFrame);
            ScaleToWindow(dc, kFrame);
            for (const THtmlItem& item : layout_.Items) {
                if (item.Top >= scrollY_ + viewHeight_ || item.Top + item.Height < scrollY_) continue;
                PaintItem(dc, item, 0, -scrollY_);
            }
            RestoreDC(dc, saved);
        }
        const bool focused = view_.BorderFollowsFocus && GetFocus() == Handle();
        TOwnedBrush frame(CreateSolidBrush(GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNSHADOW)));
        FrameRect(dc, &client, frame.Get());
    }

    void PaintItem(HDC dc, const THtmlItem& item, int dx, int dy) {
        // Moves the item from page to window coordinates; dy already takes in the scroll position.
        RECT box{item.Left + dx, item.Top + dy, item.Left + dx + item.Width, item.Top + dy + item.Height};
        switch (item.Kind) {
        case THtmlItem::TKind::Text: {
            const size_t font = static_cast<size_t>(item.Font);
            SetTextColor(dc, FromHtml(item.Color));
            // The item's top is the top of its line box, so the ascent is added to reach the
            // baseline. It includes the leading that Metrics put above the text.
            PaintText(dc, layout_.Fonts[font], item.Text, box.left, box.top + itemAscents_[font]);
            break;
        }
        case THtmlItem::TKind::Picture: {
            const auto found = item.Missing ? pictures_.end() : pictures_.find(item.Source);
            if (found != pictures_.end()) {
                // The box has the size the layout chose, which may differ from the picture's own.
                DrawStretched(dc, found->second.Get(), box);
                break;
            }
            // A missing picture: its alternative text in a frame.
            TOwnedBrush grey(CreateSolidBrush(RGB(0x80, 0x80, 0x80)));
            FrameRect(dc, &box, grey.Get());
            RECT inside = box;
            InflateRect(&inside, -2, -2);
            // A negative index means that the item has no font, and the empty frame is all that is
            // shown.
            if (item.Font >= 0) {
                TSelectObject select(dc, itemFonts_[static_cast<size_t>(item.Font)]);
                SetTextColor(dc, FromHtml(item.Color));
                TWideText wide = WideFromUtf8(item.Text);
                DrawTextW(dc, wide.data(), static_cast<int>(wide.size()), &inside,
                          DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            }
            break;
        }
        case THtmlItem::TKind::Fill: {
            TOwnedBrush brush(CreateSolidBrush(FromHtml(item.Color)));
            FillRect(dc, &box, brush.Get());
            break;
        }
        case THtmlItem::TKind::Frame: {
            TOwnedBrush brush(CreateSolidBrush(FromHtml(item.Color)));
            // Draws the thickness as nested frames one pixel wide: a box of 10 by 10 with
            // thickness 3 gives frames of 10, 8 and 6. The loop stops early when the box has no
            // room left.
            for (int i = 0; i < item.Thickness && box.right - box.left > 1 && box.bottom - box.top > 1; ++i) {
                FrameRect(dc, &box, brush.Get());
                InflateRect(&box, -1, -1);
            }
            break;
        }
        case THtmlItem::TKind::Rule:
            // Thickness 0 stands for the system's sunken line; other rules are filled in their own
            // colour.
            if (item.Thickness == 0) {
                DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
            } else {
                TOwnedBrush brush(CreateSolidBrush(FromHtml(item.Color)));
                FillRect(dc, &box, brush.Get());
            }
            break;
        }
    }

    // ---- Input ---------------------------------------------------------------------------

    void VerticalScrollRequest(WORD code) {
        // A page step keeps one line step in view for the reader: a view of 300 moves by 280. In a
        // very small view it still moves by 20.
        const int page = std::max(viewHeight_ - kLineStep, kLineStep);
        switch (code) {
        case SB_LINEUP: ScrollTo(scrollY_ - kLineStep); break;
        case SB_LINEDOWN: ScrollTo(scrollY_ + kLineStep); break;
        case SB_PAGEUP: ScrollTo(scrollY_ - page); break;
        case SB_PAGEDOWN: ScrollTo(scrollY_ + page); break;
        case SB_TOP: ScrollTo(0); break;
        case SB_BOTTOM: ScrollTo(MaxScroll()); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The message carries only 16 bits of the place; the bar has all of it.
            SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
            GetScrollInfo(Handle(), SB_VERT, &info);
            ScrollTo(info.nTrackPos);
            break;
        }
        default: break;
        }
    }

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
        HWND window = Handle();
        switch (message) {
        case WM_PAINT: Paint(); return 0;
        // Says that the background is done, so it is not cleared before each painting, which would
        // flicker.
        case WM_ERASEBKGND: return 1;
        case WM_VSCROLL: VerticalScrollRequest(LOWORD(wParam)); return 0;
        case WM_MOUSEWHEEL: {
            const int notches = GET_WHEEL_DELTA_WPARAM(wParam);
            // The value is in units of WHEEL_DELTA, 120 to a notch. One notch away from the user
            // gives 120 * 60 / 120, 60 pixels up. Multiplying first keeps the small steps of fine
            // wheels: -30 moves 15 pixels down.
            ScrollTo(scrollY_ - notches * 3 * kLineStep / WHEEL_DELTA);
            return 0;
        }
        case WM_KEYDOWN: {
            static constexpr struct {
                WPARAM Key;
                WORD Code;
            } kKeys[] = {{VK_UP, SB_LINEUP},   {VK_DOWN, SB_LINEDOWN}, {VK_PRIOR, SB_PAGEUP},
                         {VK_NEXT, SB_PAGEDOWN}, {VK_HOME, SB_TOP},      {VK_END, SB_BOTTOM}};
            // Keys are turned into scroll bar codes, so both share the step sizes; other keys take
            // the default path.
            for (const auto& key : kKeys)
                if (wParam == key.Key) {
                    VerticalScrollRequest(key.Code);
                    return 0;
                }
            break;
        }
        // Without this, dialog navigation would use the arrow keys to move the focus to another
        // control.
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: InvalidateRect(window, nullptr, FALSE); break;
        case WM_LBUTTONDOWN:
            // A window of one's own class does not get the focus from a click unless it asks for
            // it.
            SetFocus(window);
            pressedLink_ = LinkAt(lParam);
            return 0;
        case WM_LBUTTONUP: {
            const int link = LinkAt(lParam);
            // Press and release must be on the same link, so dragging off it cancels. Two points
            // beside a link are both -1 and do not count.
            const bool clicked = link >= 0 && link == pressedLink_;
            pressedLink_ = -1;
            if (clicked) {
                // A copy, because following the link may load another page and replace layout_
                // while the address is still in use.
                const std::string address = layout_.Links[static_cast<size_t>(link)];
                Guarded(control_.Owner().Application(), [&] { view_.FollowLink(address); });
            }
            return 0;
        }
        case WM_SETCURSOR:
            // Over the scroll bar the default handling picks the cursor.
            if (LOWORD(lParam) == HTCLIENT) {
                POINT at;
                GetCursorPos(&at);
                ScreenToClient(window, &at);
                // Packs the point the way mouse messages carry it, so LinkAt serves both.
                const bool overLink = LinkAt(MAKELPARAM(at.x, at.y)) >= 0;
                // Busy comes before the link, so the hourglass also stays over links while work is
                // going on.
                SetCursor(LoadCursorA(nullptr, FormPeer().Busy() ? IDC_WAIT : overLink ? IDC_HAND : IDC_ARROW));
                return TRUE;
            }
            break;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    THtmlView& view_;
    TOwnedMemoryDC measure_;
    const int dpi_;  // the display's pixels per inch
    // By FontKey; owns the handles that itemFonts_ and the font runs borrow.
    std::map<std::string, TOwnedFont> fonts_;
    // By face name, for the page's own faces and the fallback ones alike.
    std::map<std::string, bool> installed_;
    // By source, holding just the pictures that were decoded within the limit.
    std::map<std::string, TOwnedBitmap> pictures_;
    THtmlLayout layout_;
    std::vector<HFONT> itemFonts_;  // by the layout's font index
    std::vector<int> itemAscents_;  // the same fonts' heights above their baselines
    // The page's row at the top of the view, from 0 to MaxScroll.
    int scrollY_ = 0;
    int viewHeight_ = 1;
    // The link under the last press of the button, or -1 when there is none.
    int pressedLink_ = -1;
};

}  // namespace

// The view's document is read during this call: the window is created and the page laid out before
// the peer is returned.
std::unique_ptr<TControlPeer> CreateHtmlViewPeer(THtmlView& view) { return std::make_unique<THtmlViewPeer>(view); }
