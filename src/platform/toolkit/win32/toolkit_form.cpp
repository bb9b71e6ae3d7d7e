// The form's window and what every control window shares: bounds,
// visibility, enabling, fonts, hints, and the routing of the notifications
// that standard controls send to their parent.
#include <windows.h>
#include <commctrl.h>

#include "platform/toolkit/win32/toolkit_peer.h"
#include "platform/toolkit/win32/toolkit_win32.h"

namespace {

constexpr const char* kPeerProperty = "Quillon.Toolkit.Peer";

// One window class per form, named after the form's class ("TForm1").
const char* FormClass(const TForm& form, WNDPROC procedure) {
    static std::vector<std::string> registered;
    std::string name = "T" + form.Name();
    for (const std::string& known : registered)
        if (known == name) return known.c_str();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconA(wc.hInstance, "MAINICON");
    wc.lpszClassName = name.c_str();
    wc.lpfnWndProc = procedure;
    RegisterClassExA(&wc);
    registered.push_back(name);
    return registered.back().c_str();
}

DWORD FormStyle(const TForm& form) {
    if (form.BorderStyle == TBorderStyle::None)
        // No frame and no title bar; the system menu and minimise box keep
        // the taskbar's minimise and close working.
        return WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (!form.CloseBoxOnly) style |= WS_MINIMIZEBOX;
    return style;
}

}  // namespace

COLORREF ToColorRef(TColor color) {
    if (color & 0x80000000u) return GetSysColor(static_cast<int>(color & 0xFF));
    return static_cast<COLORREF>(color & 0xFFFFFF);
}

TOwnedFont CreateFontFor(const TFont& font) {
    // A negative height asks for the character height without the leading.
    return TOwnedFont(CreateFontA(-font.Height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  DEFAULT_PITCH | FF_DONTCARE, font.Name.c_str()));
}

// ---- TWindowPeer --------------------------------------------------------------------

TWindowPeer::~TWindowPeer() {
    if (window_) RemovePropA(window_.Get(), kPeerProperty);
}

TWindowPeer* TWindowPeer::FromHandle(HWND window) {
    return window ? static_cast<TWindowPeer*>(GetPropA(window, kPeerProperty)) : nullptr;
}

void TWindowPeer::Attach(HWND window) {
    window_.Reset(window);
    if (window) SetPropA(window, kPeerProperty, this);
}

void TWindowPeer::Guarded(TApplication& application, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        application.HandleException(error);
    }
}

// ---- TControlWindowPeer ---------------------------------------------------------------

TFormPeer& TControlWindowPeer::FormPeer() const { return *static_cast<TFormPeer*>(control_.Owner().Peer()); }

void TControlWindowPeer::CreateChild(const char* className, DWORD style, DWORD exStyle) {
    HWND parent = TWin32Host::FormWindow(&control_.Owner());
    if (control_.Visible()) style |= WS_VISIBLE;
    if (!control_.Enabled()) style |= WS_DISABLED;
    HWND window = CreateWindowExA(exStyle, className, control_.Caption().c_str(),
                                  WS_CHILD | WS_CLIPSIBLINGS | style, control_.Left(), control_.Top(),
                                  control_.Width(), control_.Height(), parent, nullptr, GetModuleHandleA(nullptr),
                                  nullptr);
    Attach(window);
    // Later controls lie above earlier ones, as they are drawn in that order.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ApplyFont();
    FormPeer().UpdateHint(*this);
}

TControlWindowPeer::~TControlWindowPeer() {
    if (!Handle()) return;
    // The peer of the window's class is gone: from here on its window
    // procedure finds none and leaves messages to the system.
    RemovePropA(Handle(), kPeerProperty);
    FormPeer().RemoveHint(Handle());
}

void TControlWindowPeer::ApplyBounds() {
    MoveWindow(Handle(), control_.Left(), control_.Top(), control_.Width(), control_.Height(), TRUE);
}

void TControlWindowPeer::ApplyFont() {
    font_ = CreateFontFor(control_.Font());
    SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
}

void TControlWindowPeer::Changed(TChange what) {
    HWND window = Handle();
    switch (what) {
    case TChange::Bounds: ApplyBounds(); break;
    case TChange::Visible: ShowWindow(window, control_.Visible() ? SW_SHOWNA : SW_HIDE); break;
    case TChange::Enabled: EnableWindow(window, control_.Enabled()); InvalidateRect(window, nullptr, TRUE); break;
    case TChange::Caption: SetWindowTextA(window, control_.Caption().c_str()); InvalidateRect(window, nullptr, TRUE); break;
    case TChange::Font: ApplyFont(); InvalidateRect(window, nullptr, TRUE); break;
    case TChange::Hint: FormPeer().UpdateHint(*this); break;
    default: InvalidateRect(window, nullptr, TRUE); break;
    }
}

// ---- TFormPeer ----------------------------------------------------------------------

TFormPeer::TFormPeer(TForm& form, TWin32Host& host) : form_(form), host_(host) {
    // Forms after the first are owned by the main form, so they stay above it.
    HWND owner = nullptr;
    DWORD exStyle = WS_EX_CONTROLPARENT;
    if (form.Application().MainForm() && form.Application().MainForm() != &form)
        owner = TWin32Host::FormWindow(form.Application().MainForm());
    else
        exStyle |= WS_EX_APPWINDOW;
    HWND window = CreateWindowExA(exStyle, FormClass(form, &TFormPeer::WindowProc), form.Caption().c_str(), FormStyle(form), form.Left(),
                                  form.Top(), form.ClientWidth(), form.ClientHeight(), owner, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    // Messages before this point, such as WM_CREATE, take the default path.
    Attach(window);
    ApplyBounds();

    tooltip_.Reset(CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                                   GetModuleHandleA(nullptr), nullptr));
}

TFormPeer::~TFormPeer() {
    // The tooltip is owned by the form's window; it goes first.
    tooltip_.Reset();
}

void TFormPeer::ApplyBounds() {
    RECT frame{0, 0, form_.ClientWidth(), form_.ClientHeight()};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(Handle(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(Handle(), GWL_EXSTYLE)));
    SetWindowPos(Handle(), nullptr, form_.Left(), form_.Top(), frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFormPeer::Changed(TChange what) {
    HWND window = Handle();
    switch (what) {
    case TChange::Bounds: ApplyBounds(); break;
    case TChange::Caption: SetWindowTextA(window, form_.Caption().c_str()); break;
    case TChange::Visible:
        if (form_.Visible()) {
            ShowWindow(window, form_.WindowState() == TWindowState::Minimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
            UpdateWindow(window);
            SetForegroundWindow(window);
        } else {
            ShowWindow(window, SW_HIDE);
        }
        break;
    case TChange::WindowState:
        if (form_.Visible() && form_.WindowState() == TWindowState::Minimized) ShowWindow(window, SW_MINIMIZE);
        break;
    default: RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN); break;
    }
}

bool TFormPeer::Busy() const { return host_.Busy(); }

void TFormPeer::PaintBackdrop(HDC dc, const TControl& control) {
    RECT area{0, 0, control.Width(), control.Height()};
    TOwnedBrush face(CreateSolidBrush(ToColorRef(form_.Color)));
    FillRect(dc, &area, face.Get());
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
    TTTOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(peer.Handle());
    SendMessageA(tooltip_.Get(), TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    const TControl& control = peer.Control();
    if (!control.ShowHint() || control.Hint().empty()) return;
    std::string text = control.Hint();
    tool.lpszText = text.data();
    SendMessageA(tooltip_.Get(), TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void TFormPeer::RemoveHint(HWND window) {
    if (!tooltip_) return;
    TTTOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(window);
    SendMessageA(tooltip_.Get(), TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

LRESULT CALLBACK TFormPeer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* peer = static_cast<TFormPeer*>(FromHandle(window));
    if (!peer) return DefWindowProcA(window, message, wParam, lParam);
    return peer->HandleMessage(message, wParam, lParam);
}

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
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_MINIMIZE) {
            Guarded(form_.Application(), [this] { form_.Minimize(); });
            return 0;
        }
        break;
    case WM_COMMAND:
        if (TWindowPeer* peer = FromHandle(reinterpret_cast<HWND>(lParam))) {
            peer->Command(HIWORD(wParam));
            return 0;
        }
        break;
    case WM_VSCROLL:
        if (TWindowPeer* peer = FromHandle(reinterpret_cast<HWND>(lParam))) {
            peer->VerticalScroll(LOWORD(wParam), HIWORD(wParam));
            return 0;
        }
        break;
    case WM_SETCURSOR:
        if (host_.Busy()) {
            SetCursor(LoadCursorA(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
