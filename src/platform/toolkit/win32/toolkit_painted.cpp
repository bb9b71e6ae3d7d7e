// The controls the toolkit draws itself: labels that show the background
// through them, flat buttons and picture controls. Labels and pictures are
// child windows of classes of ours ("TLabel", "TImage"); buttons are the
// system's button windows drawn by us, so that they take the focus, answer
// Space and Enter, and the system's accessibility layer announces them as
// buttons with their captions and states. All are painted off-screen and
// copied in one go, so nothing flickers.
#include <algorithm>
#include <optional>

#include "platform/toolkit/win32/toolkit_peer.h"
#include "platform/toolkit/win32/toolkit_picture.h"
#include "platform/win32/wide_text.h"

namespace {

// RegisterClasses and the peers' constructors share these names: a window can only be created from
// a class that the registration loop lists, so a new painted class must be added there too.
constexpr const wchar_t* kLabelClass = L"TLabel";
constexpr const wchar_t* kImageClass = L"TImage";

// The table is indexed by the enumerator's number, so TAlignment must keep the order left, centre,
// right with values 0 to 2; a further value would read past the end.
UINT AlignmentFlags(TAlignment alignment) {
    static constexpr UINT kFlags[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    return kFlags[static_cast<int>(alignment)];
}

}  // namespace

// ---- TPaintedPeer -------------------------------------------------------------------

void TPaintedPeer::RegisterClasses() {
    // A class name can be registered once per module, so later calls return at once.
    static bool registered = false;
    if (registered) return;
    registered = true;
    for (const wchar_t* name : {kLabelClass, kImageClass}) {
        // The zeroed fields leave the class without a background brush, so DefWindowProcW has
        // nothing to erase with before a peer is attached.
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &TPaintedPeer::WindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, SystemResource(IDC_ARROW));
        wc.lpszClassName = name;
        RegisterClassExW(&wc);
    }
}

// Called from the constructors of the derived peers. Registration comes first because creating a
// window of an unknown class fails.
void TPaintedPeer::CreatePainted(const wchar_t* className) {
    RegisterClasses();
    CreateChild(className, 0);
}

LRESULT CALLBACK TPaintedPeer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only painted peers make windows of these classes; none is attached yet
    // while the window is being created.
    auto* peer = static_cast<TPaintedPeer*>(FromHandle(window));
    // The creation messages must reach the system's default handling, or the window would not come
    // into being.
    if (!peer) return DefWindowProcW(window, message, wParam, lParam);
    return peer->HandleMessage(message, wParam, lParam);
}

// The callback draws in client coordinates with the origin at 0,0, and must cover the whole
// rectangle: the new bitmap's contents are undefined and all of it is copied to the window.
void PaintBuffered(HWND window, const std::function<void(HDC dc, const RECT& client)>& paint) {
    TPaintScope scope(window);
    RECT client;
    GetClientRect(window, &client);
    if (client.right <= 0 || client.bottom <= 0) return;
    TOwnedMemoryDC buffer(CreateCompatibleDC(scope.DC()));
    // The bitmap is made compatible with the window's DC, not with the buffer: a fresh memory DC
    // holds a monochrome bitmap, and one made to match it would lose the colours. The selection is
    // declared last so that it ends first, before the bitmap and the DC are destroyed.
    TOwnedBitmap surface(CreateCompatibleBitmap(scope.DC(), client.right, client.bottom));
    TSelectObject select(buffer.Get(), surface.Get());
    paint(buffer.Get(), client);
    BitBlt(scope.DC(), 0, 0, client.right, client.bottom, buffer.Get(), 0, 0, SRCCOPY);
}

// The leading :: reaches the free function; without it the name would find this member, which
// takes no arguments.
void TPaintedPeer::PaintBuffered() {
    ::PaintBuffered(Handle(), [this](HDC dc, const RECT& client) { Paint(dc, client); });
}

LRESULT TPaintedPeer::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = Handle();
    switch (message) {
    case WM_PAINT: PaintBuffered(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETCURSOR:
        if (control_.Cursor() == TControlCursor::HandPoint && LOWORD(lParam) == HTCLIENT) {
            // The busy cursor, when set, still wins.
            SetCursor(LoadCursorW(nullptr, SystemResource(FormPeer().Busy() ? IDC_WAIT : IDC_HAND)));
            return TRUE;
        }
        break;
    case WM_MOUSEMOVE:
        if (!hot_) {
            hot_ = true;
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
            TrackMouseEvent(&track);
            InvalidateRect(window, nullptr, FALSE);
        }
        if (pressed_) {
            POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            RECT client;
            GetClientRect(window, &client);
            bool inside = PtInRect(&client, at);
            if (inside != hot_) {
                hot_ = inside;
                InvalidateRect(window, nullptr, FALSE);
            }
        }
        return 0;
    case WM_MOUSELEAVE:
        if (!pressed_) {
            hot_ = false;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // No focus is taken: a click leaves the keyboard where it was.
        pressed_ = true;
        hot_ = true;
        SetCapture(window);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP: {
        if (!pressed_) return 0;
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        RECT client;
        GetClientRect(window, &client);
        const bool clicked = PtInRect(&client, at);
        pressed_ = false;
        hot_ = clicked;
        ReleaseCapture();
        InvalidateRect(window, nullptr, FALSE);
        if (clicked) Guarded(control_.Owner().Application(), [this] { control_.Click(); });
        return 0;
    }
    case WM_CAPTURECHANGED:
        pressed_ = false;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_GETOBJECT:
        if (const auto answer = AnswerAccessibleObject(window, wParam, lParam, AccessibleRole()))
            return *answer;
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// ---- Buttons ------------------------------------------------------------------------

void TButtonPeer::CreateButton() {
    // The system's button draws nothing itself: WM_DRAWITEM asks us.
    CreateChild(L"BUTTON", BS_OWNERDRAW);
    // Needs the window's handle, hence after CreateChild.
    SubclassButton();
}

// The system's button reports mouse, Space and BM_CLICK presses alike as BN_CLICKED; other codes
// are ignored.
void TButtonPeer::Command(WORD code) {
    if (code == BN_CLICKED) Guarded(control_.Owner().Application(), [this] { control_.Click(); });
}

// Pressed and focused are taken afresh from the system's item state at each drawing, while hot_ is
// kept by ButtonMessage. ODS_NOFOCUSRECT means the system is hiding focus cues, so the dotted
// frame stays away although the button has the focus.
void TButtonPeer::DrawItem(const DRAWITEMSTRUCT& item) {
    pressed_ = (item.itemState & ODS_SELECTED) != 0;
    focused_ = (item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0;
    RECT client = item.rcItem;
    if (client.right <= 0 || client.bottom <= 0) return;
    TOwnedMemoryDC buffer(CreateCompatibleDC(item.hDC));
    TOwnedBitmap surface(CreateCompatibleBitmap(item.hDC, client.right, client.bottom));
    TSelectObject select(buffer.Get(), surface.Get());
    Paint(buffer.Get(), client);
    BitBlt(item.hDC, 0, 0, client.right, client.bottom, buffer.Get(), 0, 0, SRCCOPY);
}

// Puts our procedure in front of the system's. All these buttons are of one window class, so the
// procedure replaced on the first serves for every later one.
void TButtonPeer::SubclassButton() {
    static WNDPROC system = nullptr;
    struct Procedure {
        static LRESULT CALLBACK Call(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
            auto* peer = static_cast<TButtonPeer*>(FromHandle(window));
            if (peer) {
                if (const auto answer = peer->ButtonMessage(message, wParam, lParam)) return *answer;
            }
            // A window procedure obtained from SetWindowLongPtrW must be called through
            // CallWindowProcW, since the value may be a handle rather than a plain address.
            return CallWindowProcW(system, window, message, wParam, lParam);
        }
    };
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure::Call)));
    if (!system) system = previous;
}

std::optional<LRESULT> TButtonPeer::ButtonMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = Handle();
    switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEMOVE:
        if (!hot_) {
            hot_ = true;
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
            TrackMouseEvent(&track);
            InvalidateRect(window, nullptr, FALSE);
        }
        break;
    case WM_MOUSELEAVE:
        hot_ = false;
        InvalidateRect(window, nullptr, FALSE);
        break;
    case WM_SETCURSOR:
        if (control_.Cursor() == TControlCursor::HandPoint && LOWORD(lParam) == HTCLIENT) {
            SetCursor(LoadCursorW(nullptr, SystemResource(FormPeer().Busy() ? IDC_WAIT : IDC_HAND)));
            return TRUE;
        }
        break;
    case WM_GETDLGCODE: {
        // Enter presses the button with the focus, as Space does.
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_WANTMESSAGE;
        break;
    }
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            SendMessageW(window, BM_CLICK, 0, 0);
            return 0;
        }
        break;
    case WM_GETOBJECT:
        // Drawn by us, the button is still a push button with its caption.
        return AnswerAccessibleObject(window, wParam, lParam, TAccessibleRole::PushButton);
    }
    return std::nullopt;
}

// ---- Labels -------------------------------------------------------------------------

namespace {

class TLabelPeer : public TPaintedPeer {
public:
    explicit TLabelPeer(TLabel& label) : TPaintedPeer(label), label_(label) { CreatePainted(kLabelClass); }

    void Changed(TChange what) override {
        if (what == TChange::Caption || what == TChange::Font || what == TChange::Bounds) {
            fitted_.Reset();
            fittedKnown_ = false;
        }
        // A font found for the text is of the old size.
        if (what == TChange::Font) covering_.Reset();
        TPaintedPeer::Changed(what);
    }

protected:
    // A label that acts when clicked ("X") is a button to a screen reader.
    TAccessibleRole AccessibleRole() const override {
        return label_.OnClick ? TAccessibleRole::PushButton : TAccessibleRole::StaticText;
    }

    void Paint(HDC dc, const RECT& client) override {
        if (label_.Transparent()) {
            FormPeer().PaintBackdrop(dc, label_);
        } else {
            TOwnedBrush face(CreateSolidBrush(ToColorRef(label_.Color())));
            FillRect(dc, &client, face.Get());
        }
        // The fitting selects fonts into this same DC, but is finished before the chosen one is
        // selected here.
        TSelectObject select(dc, FittedFont(dc, client.right));
        SetBkMode(dc, TRANSPARENT);
        RECT text = client;
        const TWideText caption = WideFromUtf8(label_.Caption());
        const UINT flags = DT_NOPREFIX | DT_EXPANDTABS | AlignmentFlags(label_.Alignment());
        if (!label_.Enabled()) {
            // Disabled text is engraved, as the system draws it.
            OffsetRect(&text, 1, 1);
            SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
            DrawTextW(dc, caption.c_str(), -1, &text, flags);
            text = client;
            SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
        } else {
            SetTextColor(dc, ToColorRef(label_.Font().Color));
        }
        DrawTextW(dc, caption.c_str(), -1, &text, flags);
    }

private:
    // The label's font, its letters narrowed when the caption would not fit
    // the label's width otherwise: the layout is given in pixels, and the
    // font the system substitutes for the one asked for may run wider.
    // A caption with characters the font lacks starts from a font that has them.
    HFONT FittedFont(HDC dc, int width) {
        if (fittedKnown_) return fitted_ ? fitted_.Get() : BaseFont();
        fittedKnown_ = true;
        const std::string& text = label_.Caption();
        const TWideText caption = WideFromUtf8(text);
        covering_ = FontCovering(Font(), caption, std::move(covering_));
        LOGFONTW shape{};
        if (text.empty() || text.find_first_of("\r\n") != std::string::npos ||
            !GetObjectW(BaseFont(), sizeof shape, &shape))
            return BaseFont();
        SIZE size{};
        TEXTMETRICW metrics{};
        {
            TSelectObject select(dc, BaseFont());
            GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
            GetTextMetricsW(dc, &metrics);
        }
        // Narrower letters one step at a time, so the text ends up as wide
        // as the label allows and no narrower.
        for (shape.lfWidth = metrics.tmAveCharWidth - 1; size.cx > width && shape.lfWidth > 0; --shape.lfWidth) {
            fitted_.Reset(CreateFontIndirectW(&shape));
            TSelectObject select(dc, fitted_.Get());
            GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
        }
        return fitted_ ? fitted_.Get() : BaseFont();
    }

    HFONT BaseFont() const { return covering_ ? covering_.Get() : Font(); }

    TLabel& label_;
    TOwnedFont covering_;
    TOwnedFont fitted_;
    // True with fitted_ empty means that the plain font was found to serve.
    bool fittedKnown_ = false;
};

// A flat button: the background shows through until the mouse comes over
// it, when a thin raised frame appears; pressed, the frame is sunken; with
// the focus, a dotted frame runs inside it.
class TSpeedButtonPeer : public TButtonPeer {
public:
    explicit TSpeedButtonPeer(TSpeedButton& button) : TButtonPeer(button), button_(button) {
        if (!button.GlyphResource.empty()) glyph_ = LoadPictureResource(button.GlyphResource.c_str());
        CreateButton();
    }

protected:
    void Paint(HDC dc, const RECT& client) override {
        FormPeer().PaintBackdrop(dc, button_);
        const bool enabled = button_.Enabled();
        // A disabled button gets no frame, even with the mouse over it.
        if (enabled && (Hot() || Pressed())) {
            RECT frame = client;
            DrawEdge(dc, &frame, Pressed() ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        }
        RECT inner = client;
        // The contents move one pixel down and right with the press, while the frame and the focus
        // rectangle stay.
        if (Pressed()) OffsetRect(&inner, 1, 1);
        if (Focused()) {
            RECT focus = client;
            InflateRect(&focus, -2, -2);
            // DrawFocusRect makes its dots from the DC's text and background colours, so both are
            // set to fixed values first.
            SetTextColor(dc, ToColorRef(clBlack));
            SetBkColor(dc, ToColorRef(clWhite));
            DrawFocusRect(dc, &focus);
        }
        // A glyph takes the place of the caption, which then isn't drawn at all.
        if (glyph_) {
            DrawGlyph(dc, glyph_.Get(), inner, enabled);
            return;
        }
        TSelectObject select(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        const TWideText caption = WideFromUtf8(button_.Caption());
        const UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
        if (!enabled) {
            // The light copy goes first, one pixel off, and the dark text over it; the other way
            // round the highlight would cover the letters.
            RECT engraved = inner;
            OffsetRect(&engraved, 1, 1);
            SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
            DrawTextW(dc, caption.c_str(), -1, &engraved, flags);
            SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
        } else {
            SetTextColor(dc, ToColorRef(button_.Font().Color));
        }
        DrawTextW(dc, caption.c_str(), -1, &inner, flags);
    }

private:
    TSpeedButton& button_;
    TOwnedBitmap glyph_;
};

}  // namespace

std::unique_ptr<TControlPeer> CreateLabelPeer(TLabel& label) { return std::make_unique<TLabelPeer>(label); }

std::unique_ptr<TControlPeer> CreateSpeedButtonPeer(TSpeedButton& button) {
    return std::make_unique<TSpeedButtonPeer>(button);
}

// ---- Pictures -----------------------------------------------------------------------

TImagePeer::TImagePeer(TImage& image) : TPaintedPeer(image), image_(image) {
    picture_ = BitmapFromPixels(image.Picture());
    CreatePainted(kImageClass);
    NameByHint();
    Render();
}

// A picture has no caption: a screen reader names it by its hint ("Click
// to visit ...").
void TImagePeer::NameByHint() { SetWindowTextW(Handle(), WideFromUtf8(image_.Hint()).c_str()); }

// Composes the picture once at the control's size, so that painting is a plain copy. It must run
// again after a change of picture or size; with no area, rendered_ stays empty.
void TImagePeer::Render() {
    rendered_.Reset();
    const int width = image_.Width(), height = image_.Height();
    if (width <= 0 || height <= 0) return;
    TWindowDC screen(Handle());
    rendered_.Reset(CreateCompatibleBitmap(screen.DC(), width, height));
    TOwnedMemoryDC dc(CreateCompatibleDC(screen.DC()));
    TSelectObject select(dc.Get(), rendered_.Get());
    RECT area{0, 0, width, height};
    // The form's colour lies under the picture, and is all that shows when there is none.
    TOwnedBrush face(CreateSolidBrush(ToColorRef(image_.Owner().Color)));
    FillRect(dc.Get(), &area, face.Get());
    if (!picture_) return;
    if (image_.Stretch())
        DrawStretched(dc.Get(), picture_.Get(), area);
    else
        DrawCut(dc.Get(), picture_.Get(), 0, 0, width, height);
}

void TImagePeer::DrawAt(HDC dc, int x, int y) {
    if (!rendered_) return;
    // A bitmap can be selected into one DC at a time, so this works only because Render has let go
    // of its own by the time it returns.
    TOwnedMemoryDC source(CreateCompatibleDC(dc));
    TSelectObject select(source.Get(), rendered_.Get());
    BitBlt(dc, x, y, image_.Width(), image_.Height(), source.Get(), 0, 0, SRCCOPY);
}

// A picture that opens something when clicked (the banner) is a link; any
// other is a picture.
TAccessibleRole TImagePeer::AccessibleRole() const {
    return image_.OnClick ? TAccessibleRole::Link : TAccessibleRole::Graphic;
}

void TImagePeer::Paint(HDC dc, const RECT& client) {
    if (rendered_) {
        DrawAt(dc, 0, 0);
        return;
    }
    TOwnedBrush face(CreateSolidBrush(ToColorRef(image_.Owner().Color)));
    FillRect(dc, &client, face.Get());
}

void TImagePeer::Changed(TChange what) {
    if (what == TChange::Picture) picture_ = BitmapFromPixels(image_.Picture());
    if (what == TChange::Hint) NameByHint();
    TPaintedPeer::Changed(what);
    if (what != TChange::Picture && what != TChange::Bounds && what != TChange::Visible) return;
    Render();
    // The controls that show this picture through themselves repaint too.
    HWND form = GetParent(Handle());
    RECT area{image_.Left(), image_.Top(), image_.Left() + image_.Width(), image_.Top() + image_.Height()};
    RedrawWindow(form, &area, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}
