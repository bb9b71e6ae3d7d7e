// The native peers of the Win32 toolkit: each control of toolkit.h is a real
// child window of its form's window, and each form a top-level window. A
// peer owns its window, reads the control's state when told of a change, and
// turns the window's input into the control's user actions. Not for use
// outside src/platform/win32.
#pragma once

#include "platform/toolkit/win32/toolkit_windows.h"

#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/toolkit_host.h"
#include "platform/toolkit/win32/toolkit_handles.h"
#include "platform/win32/wide_text.h"

class TWin32Host;
class TFormPeer;

// A TColor as a COLORREF, the system colours resolved.
COLORREF ToColorRef(TColor color);
// The font with the character height in pixels that TFont gives.
TOwnedFont CreateFontFor(const TFont& font);

// A peer with a window.
class TWindowPeer : public TControlPeer {
public:
    ~TWindowPeer() override;

    HWND Handle() const { return window_.Get(); }
    // The peer of a window of this toolkit, or null.
    static TWindowPeer* FromHandle(HWND window);

    // Notifications that the form's window receives for standard controls.
    virtual void Command(WORD /*code*/) {}
    virtual void VerticalScroll(WORD /*code*/, WORD /*position*/) {}
    virtual void DrawItem(const DRAWITEMSTRUCT& /*item*/) {}

protected:
    // Takes the window and marks it as this peer's.
    void Attach(HWND window);
    // Runs a handler of user input; an error escaping it goes to the
    // application's default error handling instead of through the system.
    void Guarded(TApplication& application, const std::function<void()>& handler);

    TOwnedWindow window_;
};

// A control's peer: the common properties of a child window.
class TControlWindowPeer : public TWindowPeer {
public:
    explicit TControlWindowPeer(TControl& control) : control_(control) {}
    ~TControlWindowPeer() override;
    void Changed(TChange what) override;

    TControl& Control() const { return control_; }
    TFormPeer& FormPeer() const;

protected:
    // Creates the child window with the control's bounds and state.
    void CreateChild(const wchar_t* className, DWORD style, DWORD exStyle = 0);
    void CreateChild(const char* className, DWORD style, DWORD exStyle = 0);
    // The font of the control, kept for painting and for standard controls.
    HFONT Font() const { return font_.Get(); }
    virtual void ApplyBounds();
    virtual void ApplyFont();

    TControl& control_;
    TOwnedFont font_;
};

// The peer of a form: a top-level window holding the controls' windows, the
// tooltip that shows their hints, and the backdrop they paint over.
class TFormPeer : public TWindowPeer {
public:
    TFormPeer(TForm& form, TWin32Host& host);
    ~TFormPeer() override;
    void Changed(TChange what) override;

    TForm& Form() const { return form_; }
    // Paints what lies beneath the control: the form's colour and every
    // picture control created before it, in the control's own coordinates.
    void PaintBackdrop(HDC dc, const TControl& control);
    // Shows the control's hint while the mouse rests on its window.
    void UpdateHint(TControlWindowPeer& peer);
    void RemoveHint(HWND window);
    // True while the batch extractor shows the hourglass.
    bool Busy() const;
    // The windows of the form's controls, for the tab order.
    void AddChild(const TControl& control, HWND window);
    void RemoveChild(HWND window);
    HWND ChildWindow(const TControl& control) const;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void ApplyBounds();
    void ApplyTabOrder();
    // Gives the focus back to the control that had it, else to the first tab stop.
    void FocusFirst();

    TForm& form_;
    TWin32Host& host_;
    TOwnedWindow tooltip_;
    std::vector<std::pair<const TControl*, HWND>> children_;
    HWND focus_ = nullptr;
};

// A font of the same size and weight as font, of the first installed family
// that has every character of text that font lacks; none when font has them
// all, or no family has. current, a font found before, is kept when it has
// them all.
TOwnedFont FontCovering(HFONT font, const TWideText& text, TOwnedFont current = TOwnedFont());

// What a control the toolkit draws is, for the system's accessibility layer.
enum class TAccessibleRole { PushButton, StaticText, Link, Graphic };
// The answer to WM_GETOBJECT for the window's client object: the system's
// own, named by the window text, with this role. None for the other
// objects, which the system answers.
std::optional<LRESULT> AnswerAccessibleObject(HWND window, WPARAM wParam, LPARAM lParam, TAccessibleRole role);

// Answers WM_PAINT without flicker: paint draws the whole client area into
// an off-screen copy of its size, which is then copied to the window at once.
void PaintBuffered(HWND window, const std::function<void(HDC dc, const RECT& client)>& paint);

// Window procedures of the toolkit's own control classes call into this.
class TPaintedPeer : public TControlWindowPeer {
public:
    using TControlWindowPeer::TControlWindowPeer;
    // Registers the toolkit's own window classes once.
    static void RegisterClasses();

protected:
    void CreatePainted(const wchar_t* className);
    // Paints the whole control into dc, an off-screen copy of its size.
    virtual void Paint(HDC dc, const RECT& client) = 0;
    bool Hot() const { return hot_; }
    bool Pressed() const { return pressed_ && hot_; }
    // What the control is to a screen reader, which names it by its window text.
    virtual TAccessibleRole AccessibleRole() const = 0;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void PaintBuffered();

    bool hot_ = false;
    bool pressed_ = false;
};

// A button the toolkit draws on a system button window: it takes the focus,
// answers Space and Enter and the mouse, and is announced as a button with
// its caption and state. A derived peer creates it with CreateButton once it
// is ready to paint.
class TButtonPeer : public TControlWindowPeer {
public:
    using TControlWindowPeer::TControlWindowPeer;
    void Command(WORD code) override;
    void DrawItem(const DRAWITEMSTRUCT& item) override;

protected:
    void CreateButton();
    virtual void Paint(HDC dc, const RECT& client) = 0;
    bool Hot() const { return hot_; }
    bool Pressed() const { return pressed_; }
    bool Focused() const { return focused_; }

private:
    void SubclassButton();
    std::optional<LRESULT> ButtonMessage(UINT message, WPARAM wParam, LPARAM lParam);

    bool hot_ = false;
    bool pressed_ = false;
    bool focused_ = false;
};

// The peer of a picture control; the backdrop of later controls asks it for
// its rendering.
class TImagePeer : public TPaintedPeer {
public:
    explicit TImagePeer(TImage& image);
    void Changed(TChange what) override;
    // Draws the control's rendering with its top-left corner at (x, y).
    void DrawAt(HDC dc, int x, int y);

protected:
    void Paint(HDC dc, const RECT& client) override;
    TAccessibleRole AccessibleRole() const override;

private:
    void Render();
    void NameByHint();
    TImage& image_;
    TOwnedBitmap picture_;   // the picture as decoded
    TOwnedBitmap rendered_;  // stretched or cut to the control's size
};

std::unique_ptr<TControlPeer> CreateLabelPeer(TLabel& label);
std::unique_ptr<TControlPeer> CreateSpeedButtonPeer(TSpeedButton& button);
std::unique_ptr<TControlPeer> CreateMemoPeer(TMemo& memo);
std::unique_ptr<TControlPeer> CreateScrollBarPeer(TScrollBar& scrollBar);
std::unique_ptr<TControlPeer> CreateProgressBarPeer(TProgressBar& progressBar);
std::unique_ptr<TControlPeer> CreateDriveComboBoxPeer(TDriveComboBox& driveBox);
std::unique_ptr<TControlPeer> CreateMediaPlayerPeer(TMediaPlayer& player);
class THtmlView;
class TStyledSpeedButton;
std::unique_ptr<TControlPeer> CreateHtmlViewPeer(THtmlView& view);
std::unique_ptr<TControlPeer> CreateStyledSpeedButtonPeer(TStyledSpeedButton& button);

// Conversions between TBitmap pixels and GDI bitmaps.
TOwnedBitmap BitmapFromPixels(const TBitmap& bitmap);
void PixelsFromBitmap(HBITMAP source, TBitmap& target);
