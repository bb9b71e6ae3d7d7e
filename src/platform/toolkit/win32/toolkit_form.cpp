// The form's window and what every control window shares: bounds,
// visibility, enabling, fonts, hints, and the routing of the notifications
// that standard controls send to their parent.
#include <windows.h>
#include <commctrl.h>

#include "platform/toolkit/win32/toolkit_peer.h"
#include "platform/toolkit/win32/toolkit_win32.h"
#include "platform/win32/wide_text.h"

namespace {

// Ties a window to its C++ peer by a window property: Attach stores the peer under this name, and
// FromHandle finds it again when a message arrives. Changes to a form or control go out to the
// window through Changed; messages come back through WindowProc to HandleMessage, which hands a
// control's notifications to that control's peer. The form's peer must have its window before a
// control peer calls CreateChild, and must still exist when the control peers are destroyed, since
// they unhook their hints and child entries from it.
constexpr const wchar_t* kPeerProperty = L"Quillon.Toolkit.Peer";

// One window class per form, named after the form's class ("TForm1").
const wchar_t* FormClass(const TForm& form, WNDPROC procedure) {
    // Remembers the names already registered, so a second form of the same name reuses the class.
    // The returned pointer is for immediate use: a later registration may move the stored texts.
    static std::vector<std::pair<std::string, TWideText>> registered;
    std::string name = "T" + form.Name();
    for (const auto& known : registered)
        if (known.first == name) return known.second.c_str();
    registered.emplace_back(name, WideFromUtf8(name));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, SystemResource(IDC_ARROW));
    wc.hIcon = LoadIconW(wc.hInstance, L"MAINICON");
    wc.lpszClassName = registered.back().second.c_str();
    wc.lpfnWndProc = procedure;
    RegisterClassExW(&wc);
    return registered.back().second.c_str();
}

DWORD FormStyle(const TForm& form) {
    if (form.BorderStyle == TBorderStyle::None)
        // No frame and no title bar; the system menu and minimise box keep
        // the taskbar's minimise and close working.
        return WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
    // There is no sizing border and no maximise box, so the user cannot resize the form.
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (!form.CloseBoxOnly) style |= WS_MINIMIZEBOX;
    return style;
}

}  // namespace

COLORREF ToColorRef(TColor color) {
    // The top bit marks a system colour whose index is in the low byte: 0x8000000F gives index 15,
    // COLOR_BTNFACE, looked up at the time of the call.
    if (color & 0x80000000u) return GetSysColor(static_cast<int>(color & 0xFF));
    // Other values already have the byte order of a COLORREF, red lowest, so 0x0000FF is red.
    return static_cast<COLORREF>(color & 0xFFFFFF);
}

TOwnedFont CreateFontFor(const TFont& font) {
    // A negative height asks for the character height without the leading.
    return TOwnedFont(CreateFontW(-font.Height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  DEFAULT_PITCH | FF_DONTCARE, WideFromUtf8(font.Name).c_str()));
}

// ---- TWindowPeer --------------------------------------------------------------------

TWindowPeer::~TWindowPeer() {
    // Unhooked before the window itself goes, so messages sent during its destruction find no peer
    // and take the default path.
    if (window_) RemovePropW(window_.Get(), kPeerProperty);
}

TWindowPeer* TWindowPeer::FromHandle(HWND window) {
    return window ? static_cast<TWindowPeer*>(GetPropW(window, kPeerProperty)) : nullptr;
}

void TWindowPeer::Attach(HWND window) {
    // The peer takes over the window first and is findable through it afterwards. A failed
    // creation passes null, and then no property is set.
    window_.Reset(window);
    if (window) SetPropW(window, kPeerProperty, this);
}

// Runs a handler on behalf of a window procedure. A standard exception goes to the application
// here instead of unwinding through the system's message dispatch.
void TWindowPeer::Guarded(TApplication& application, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        application.HandleException(error);
    }
}

// ---- TControlWindowPeer ---------------------------------------------------------------

TFormPeer& TControlWindowPeer::FormPeer() const { return *static_cast<TFormPeer*>(control_.Owner().Peer()); }

// Builds the window from the control's present state, since Changed reports later changes only.
// The font, the hint and the child entry all need the handle, so they follow Attach.
void TControlWindowPeer::CreateChild(const wchar_t* className, DWORD style, DWORD exStyle) {
    HWND parent = TWin32Host::FormWindow(&control_.Owner());
    if (control_.Visible()) style |= WS_VISIBLE;
    if (!control_.Enabled()) style |= WS_DISABLED;
    if (control_.TabStop) style |= WS_TABSTOP;
    HWND window = CreateWindowExW(exStyle, className, WideFromUtf8(control_.Caption()).c_str(),
                                  WS_CHILD | WS_CLIPSIBLINGS | style, control_.Left(), control_.Top(),
                                  control_.Width(), control_.Height(), parent, nullptr, GetModuleHandleW(nullptr),
                                  nullptr);
    Attach(window);
    // Later controls lie above earlier ones, as they are drawn in that order.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ApplyFont();
    FormPeer().UpdateHint(*this);
    FormPeer().AddChild(control_, window);
}

void TControlWindowPeer::CreateChild(const char* className, DWORD style, DWORD exStyle) {
    CreateChild(WideFromUtf8(className).c_str(), style, exStyle);
}

TControlWindowPeer::~TControlWindowPeer() {
    if (!Handle()) return;
    // The peer of the window's class is gone: from here on its window
    // procedure finds none and leaves messages to the system.
    RemovePropW(Handle(), kPeerProperty);
    // The tooltip and the child list know the control by its handle, so both entries must go while
    // the handle is still valid.
    FormPeer().RemoveHint(Handle());
    FormPeer().RemoveChild(Handle());
}

void TControlWindowPeer::ApplyBounds() {
    MoveWindow(Handle(), control_.Left(), control_.Top(), control_.Width(), control_.Height(), TRUE);
}

// WM_SETFONT does not give the font to the window: font_ stays the owner and must live as long as
// the control draws with it.
void TControlWindowPeer::ApplyFont() {
    font_ = CreateFontFor(control_.Font());
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
}

void TControlWindowPeer::Changed(TChange what) {
    HWND window = Handle();
    switch (what) {
    case TChange::Bounds: ApplyBounds(); break;
    // SW_SHOWNA shows the control without activating it, so making one visible does not take the
    // focus.
    case TChange::Visible: ShowWindow(window, control_.Visible() ? SW_SHOWNA : SW_HIDE); break;
    case TChange::Enabled: EnableWindow(window, control_.Enabled()); InvalidateRect(window, nullptr, TRUE); break;
    case TChange::Caption: SetWindowTextW(window, WideFromUtf8(control_.Caption()).c_str()); InvalidateRect(window, nullptr, TRUE); break;
    case TChange::Font: ApplyFont(); InvalidateRect(window, nullptr, TRUE); break;
    case TChange::Hint: FormPeer().UpdateHint(*this); break;
    default: InvalidateRect(window, nullptr, TRUE); break;
    }
}

// ---- TFormPeer ----------------------------------------------------------------------

TFormPeer::TFormPeer(TForm& form, TWin32Host& host) : form_(form), host_(host) {
    // Forms after the first are owned by the main form, so they stay above it.
    HWND owner = nullptr;
    // WS_EX_CONTROLPARENT lets Tab navigation step into the form's children. The main form also
    // gets WS_EX_APPWINDOW for its own taskbar button; the others have an owner instead.
    DWORD exStyle = WS_EX_CONTROLPARENT;
    if (form.Application().MainForm() && form.Application().MainForm() != &form)
        owner = TWin32Host::FormWindow(form.Application().MainForm());
    else
        exStyle |= WS_EX_APPWINDOW;
    HWND window = CreateWindowExW(exStyle, FormClass(form, &TFormPeer::WindowProc), WideFromUtf8(form.Caption()).c_str(), FormStyle(form), form.Left(),
                                  form.Top(), form.ClientWidth(), form.ClientHeight(), owner, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    // Messages before this point, such as WM_CREATE, take the default path.
    Attach(window);
    // The window was created with the client size as its outer size. This second step adds the
    // frame, and needs the handle that Attach stored.
    ApplyBounds();

    // TTS_ALWAYSTIP shows hints even while the form is inactive; TTS_NOPREFIX keeps an ampersand
    // in the text.
    tooltip_.Reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                                   GetModuleHandleW(nullptr), nullptr));
}

TFormPeer::~TFormPeer() {
    // The tooltip is owned by the form's window; it goes first.
    tooltip_.Reset();
}

void TFormPeer::ApplyBounds() {
    // Left and Top are the outer corner, but the size is that of the client area. With borders of
    // 3 and a caption of 23, a client of 400 by 300 becomes the rectangle -3, -26, 403, 303, so
    // the window is 406 by 329.
    RECT frame{0, 0, form_.ClientWidth(), form_.ClientHeight()};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(Handle(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(Handle(), GWL_EXSTYLE)));
    SetWindowPos(Handle(), nullptr, form_.Left(), form_.Top(), frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFormPeer::Changed(TChange what) {
    HWND window = Handle();
    switch (what) {
    case TChange::Bounds: ApplyBounds(); break;
    case TChange::Caption: SetWindowTextW(window, WideFromUtf8(form_.Caption()).c_str()); break;
    case TChange::TabOrder: ApplyTabOrder(); break;
    case TChange::Visible:
        if (form_.Visible()) {
            ShowWindow(window, form_.WindowState() == TWindowState::Minimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
            // Paints at once, so the form does not stand empty if the caller goes on working
            // before it dispatches messages.
            UpdateWindow(window);
            SetForegroundWindow(window);
            FocusFirst();
        } else {
            ShowWindow(window, SW_HIDE);
        }
        break;
    case TChange::WindowState:
        // A hidden form is not touched here, as ShowWindow would make it appear; its state is
        // applied when it is shown.
        if (form_.Visible() && form_.WindowState() == TWindowState::Minimized) ShowWindow(window, SW_MINIMIZE);
        break;
    // The children are redrawn too, because a control may paint the form's colour and pictures as
    // its own background through PaintBackdrop.
    default: RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN); break;
    }
}

bool TFormPeer::Busy() const { return host_.Busy(); }

// Both the control and the window are borrowed; the entry stays until the control's peer calls
// RemoveChild.
void TFormPeer::AddChild(const TControl& control, HWND window) { children_.emplace_back(&control, window); }

void TFormPeer::RemoveChild(HWND window) {
    std::erase_if(children_, [&](const auto& child) { return child.second == window; });
    // Forgets the remembered focus as well, since the system may give the same handle value to a
    // new window later.
    if (focus_ == window) focus_ = nullptr;
}

HWND TFormPeer::ChildWindow(const TControl& control) const {
    for (const auto& child : children_)
        if (child.first == &control) return child.second;
    return nullptr;
}

void TFormPeer::ApplyTabOrder() {
    // Tab visits the children in their order on the screen's stack, top
    // first: the tab stops go to the top in the form's tab order. None of
    // them overlaps another control, so the picture stays as it was.
    HWND after = HWND_TOP;
    for (const TControl* control : form_.TabOrder()) {
        HWND window = ChildWindow(*control);
        if (!window) continue;
        // Each window goes directly below the previous one: for the order A, B, C, A moves to the
        // top, B under A and C under B. Controls without a window are passed over and do not break
        // the chain.
        SetWindowPos(window, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = window;
    }
}

void TFormPeer::FocusFirst() {
    HWND window = Handle();
    // The remembered control may have been disabled or hidden since the form lost the focus; then
    // the first tab stop gets it, or nothing when there is none.
    if (focus_ && IsChild(window, focus_) && IsWindowEnabled(focus_) && IsWindowVisible(focus_)) {
        SetFocus(focus_);
        return;
    }
    if (HWND first = GetNextDlgTabItem(window, nullptr, FALSE)) SetFocus(first);
}

// Lets a control look transparent: fills its area with the form's colour, then draws the visible
// pictures that lie below it.
void TFormPeer::PaintBackdrop(HDC dc, const TControl& control) {
    RECT area{0, 0, control.Width(), control.Height()};
    TOwnedBrush face(CreateSolidBrush(ToColorRef(form_.Color)));
    FillRect(dc, &area, face.Get());
    // The controls come in drawing order, so the loop ends at the control itself. Positions are
    // relative to it: a picture at 10, 10 under a control at 50, 40 is drawn at -40, -30.
    for (TControl* below : form_.Controls()) {
        if (below == &control) break;
        if (below->Kind() != TControlKind::Image || !below->Visible()) continue;
        // This host gives every picture control a TImagePeer.
        if (auto* image = static_cast<TImagePeer*>(below->Peer()))
            image->DrawAt(dc, below->Left() - control.Left(), below->Top() - control.Top());
    }
}

void TFormPeer::UpdateHint(TControlWindowPeer& peer) {
    if (!tooltip_ || !peer.Handle()) return;
    TTTOOLINFOW tool{};
    // The shorter structure size is accepted by older versions of the common controls too, which
    // reject the full one.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    // The tool is identified by the control's window, and the tooltip watches that window's mouse
    // messages itself, so nobody has to relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(peer.Handle());
    // Removing first makes one path serve a new, changed or cleared hint; removing a tool that was
    // never added does nothing.
    SendMessageW(tooltip_.Get(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    const TControl& control = peer.Control();
    if (!control.ShowHint() || control.Hint().empty()) return;
    TWideText text = WideFromUtf8(control.Hint());
    tool.lpszText = text.data();
    SendMessageW(tooltip_.Get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TFormPeer::RemoveHint(HWND window) {
    if (!tooltip_) return;
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(window);
    SendMessageW(tooltip_.Get(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

LRESULT CALLBACK TFormPeer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The cast holds because this procedure belongs to form windows alone, and those are attached
    // by TFormPeer.
    auto* peer = static_cast<TFormPeer*>(FromHandle(window));
    if (!peer) return DefWindowProcW(window, message, wParam, lParam);
    return peer->HandleMessage(message, wParam, lParam);
}

// A case that returns has dealt with the message; one that breaks leaves it to DefWindowProcW.
LRESULT TFormPeer::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = Handle();
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(window, &client);
        TOwnedBrush face(CreateSolidBrush(ToColorRef(form_.Color)));
        FillRect(reinterpret_cast<HDC>(wParam), &client, face.Get());
        return 1;
    }
    case WM_CLOSE:
        // The close box, Alt+F4 or the taskbar: the form decides.
        Guarded(form_.Application(), [this] { form_.Close(); });
        // The default handling would destroy the window, which belongs to this peer, so it must
        // not run.
        return 0;
    case WM_SYSCOMMAND:
        // The system uses the low four bits for itself: 0xF022 masked gives 0xF020, SC_MINIMIZE.
        if ((wParam & 0xFFF0) == SC_MINIMIZE) {
            Guarded(form_.Application(), [this] { form_.Minimize(); });
            return 0;
        }
        break;
    case WM_COMMAND:
        // For a control's notification lParam is its window and the high word the code. Menus and
        // accelerators send 0, which finds no peer.
        if (TWindowPeer* peer = FromHandle(reinterpret_cast<HWND>(lParam))) {
            peer->Command(HIWORD(wParam));
            return 0;
        }
        break;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (TWindowPeer* peer = item ? FromHandle(item->hwndItem) : nullptr) {
            peer->DrawItem(*item);
            return TRUE;
        }
        break;
    }
    case WM_ACTIVATE:
        // The focus leaves with the window and comes back to where it was.
        if (LOWORD(wParam) == WA_INACTIVE) {
            // The focus is still on the child at this moment, so it can be noted for FocusFirst to
            // restore on the next activation.
            HWND focus = GetFocus();
            if (focus && IsChild(window, focus)) focus_ = focus;
        } else {
            FocusFirst();
        }
        return 0;
    case WM_SETFOCUS: FocusFirst(); return 0;
    case WM_VSCROLL:
        if (TWindowPeer* peer = FromHandle(reinterpret_cast<HWND>(lParam))) {
            // The low word is the scroll code and the high word the thumb's position, cut to 16
            // bits.
            peer->VerticalScroll(LOWORD(wParam), HIWORD(wParam));
            return 0;
        }
        break;
    case WM_MOUSEWHEEL: {
        // The wheel that no control under it took turns the form's text
        // view; the scroll bar, when the pointer is on it, takes it itself.
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // The point is in screen coordinates, which are negative on a monitor left of or above the
        // main one; hence the signed casts.
        HWND under = WindowFromPoint(at);
        // Stays empty unless a direct child lies under the pointer, and the comparison then falls
        // through to the first Edit child.
        wchar_t className[16] = {};
        if (under && GetParent(under) == window) GetClassNameW(under, className, 16);
        HWND target = lstrcmpiW(className, L"ScrollBar") == 0 ? under : FindWindowExW(window, nullptr, L"Edit", nullptr);
        if (target && IsWindowEnabled(target)) SendMessageW(target, message, wParam, lParam);
        return 0;
    }
    case WM_SETCURSOR:
        // A child's default handling asks its parent first, so answering TRUE here puts the
        // hourglass over the standard controls as well.
        if (host_.Busy()) {
            SetCursor(LoadCursorW(nullptr, SystemResource(IDC_WAIT)));
            return TRUE;
        }
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
