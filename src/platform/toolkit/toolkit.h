// The installer's windowing toolkit: an application object, windows and the
// few controls the installer's windows are made of. The control classes are
// portable: each holds its own state and events. A host (toolkit_host.h)
// gives them life: the Win32 host attaches a native peer to every control
// and forwards user input back through the public "user action" operations
// (Click, Scroll, Select, Close); the headless host keeps no windows, so tests
// call those same operations and read the state.
//
// Setting a property stores it and tells the peer, when there is one. Events
// are plain std::function members, skipped when empty; a handler's error is
// caught by the application's default error handling.
//
// Text: every string of the toolkit (captions, hints, lines, titles, dialog
// texts, file names) is UTF-8. The Win32 host converts it to UTF-16 at each
// call of the system and uses the wide calls only. Text that comes from
// outside in another encoding is decoded once, where it is read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/stream.h"
#include "platform/string_list.h"

class TApplication;
class TForm;
class TControl;
class TControlPeer;
class TMemoPeer;
class TMediaPlayerPeer;
class TToolkitHost;

// ---- Errors -----------------------------------------------------------------

// A property given a value the control can't take.
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};
inline constexpr const char* SScrollBarRange = "Scrollbar property out of range";

// The media device refused a command.
class EMCIDeviceError : public Exception {
public:
    using Exception::Exception;
};

// A picture that can't be decoded or loaded.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// ---- Values -----------------------------------------------------------------

// 0x00BBGGRR, or a system colour: 0x80000000 plus the system's colour index.
using TColor = uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBtnFace = 0x8000000F;

struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = 11;  // character height in pixels
    bool Bold = false;
    TColor Color = clBlack;
    bool operator==(const TFont&) const = default;
};

enum class TAlign { None, Bottom, Client };
enum class TAlignment { LeftJustify, Center, RightJustify };
enum class TControlCursor { Default, HandPoint };
enum class TBorderStyle { None, Single };
enum class TWindowState { Normal, Minimized };
enum class TCloseAction { None, Hide, Free, Minimize };

// Scroll request codes, numbered as the system's scroll messages number them.
enum class TScrollCode {
    LineUp = 0, LineDown = 1, PageUp = 2, PageDown = 3,
    Position = 4, Track = 5, Top = 6, Bottom = 7, EndScroll = 8,
};

// What kind of control an object is, so a host can pick its peer.
enum class TControlKind {
    Form, Label, SpeedButton, Image, Memo, ScrollBar, ProgressBar, DriveComboBox, MediaPlayer,
    HtmlView,           // THtmlView, toolkit_html.h
    StyledSpeedButton,  // TStyledSpeedButton, toolkit_styled_button.h
};

// What changed on a control, so a peer can update only that.
enum class TChange {
    Bounds, Visible, Enabled, Caption, Font, Color, Hint, Cursor, Picture, Lines,
    Range, Position, Items, ItemIndex, WindowState,
    TabOrder,  // the form's tab order, told to the form once its controls have peers
};

// Base of every event sender.
class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject& Sender)>;

// A picture's pixels: Width × Height, top row first, 0x00RRGGBB each.
class TBitmap {
public:
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    // Replaces the picture; runs OnChange.
    void SetPixels(int width, int height, std::vector<uint32_t> pixels);
    void Assign(const TBitmap& source) { SetPixels(source.width_, source.height_, source.pixels_); }
    void Clear() { SetPixels(0, 0, {}); }

    // Set by the control that shows the bitmap.
    std::function<void()> OnChange;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
};

// ---- Controls -----------------------------------------------------------------

// A control on a form. Its constructor adds it to the owner's controls, so
// creation order is declaration order in the form class.
class TControl : public TObject {
public:
    TControl(TForm& owner, TControlKind kind, std::string name);
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    TControlKind Kind() const { return kind_; }
    const std::string& Name() const { return name_; }
    TForm& Owner() const { return owner_; }

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int left, int top, int width, int height);
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool show);
    TControlCursor Cursor() const { return cursor_; }
    void SetCursor(TControlCursor cursor);
    // Whether Tab stops at the control. Set before the form is created; the
    // controls a user types into or presses stop by default.
    bool TabStop = false;

    TNotifyEvent OnClick;
    // User action: a click. Runs OnClick when the control is enabled and
    // visible, under the application's default error handling.
    virtual void Click();

    TControlPeer* Peer() const { return peer_.get(); }
    // Attached by the host once the owner form is created; the peer then
    // reads the control's whole state.
    void AttachPeer(std::unique_ptr<TControlPeer> peer);
    // Runs after the peer is attached, for controls that take data from the host.
    virtual void Realized() {}

protected:
    void Changed(TChange what);
    TApplication& Application() const;

private:
    TForm& owner_;
    TControlKind kind_;
    std::string name_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = TAlign::None;
    bool visible_ = true;
    bool enabled_ = true;
    std::string caption_;
    TFont font_;
    TColor color_ = clBtnFace;
    bool transparent_ = false;
    std::string hint_;
    bool showHint_ = false;
    TControlCursor cursor_ = TControlCursor::Default;
    std::unique_ptr<TControlPeer> peer_;
};

class TLabel : public TControl {
public:
    TLabel(TForm& owner, std::string name) : TControl(owner, TControlKind::Label, std::move(name)) {}
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);

private:
    TAlignment alignment_ = TAlignment::LeftJustify;
};

// A flat button; its glyph, when it has one, is a picture resource of the
// executable named by GlyphResource. It takes the focus when it is a tab
// stop, and Space or Enter then press it.
class TSpeedButton : public TControl {
public:
    TSpeedButton(TForm& owner, std::string name) : TControl(owner, TControlKind::SpeedButton, std::move(name)) {
        TabStop = true;
    }
    bool Flat = true;
    std::string GlyphResource;
};

// A picture control. The bitmap is drawn stretched to the control when
// Stretch is set, else from its top-left corner, cut to the control.
class TImage : public TControl {
public:
    TImage(TForm& owner, std::string name);
    TBitmap& Picture() { return picture_; }
    const TBitmap& Picture() const { return picture_; }
    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch);
    // Loads a picture file (a Windows bitmap) through the host; raises
    // EInvalidGraphic or the file layer's error, leaving the picture as it was.
    void LoadFromFile(const std::string& fileName);
    void Repaint() { Changed(TChange::Picture); }

private:
    TBitmap picture_;
    bool stretch_ = false;
};

// A multi-line text view. Its displayed line count and its scrolling come
// from the peer, which wraps the text; without a peer every count is 0.
class TMemo : public TControl {
public:
    TMemo(TForm& owner, std::string name) : TControl(owner, TControlKind::Memo, std::move(name)) { TabStop = true; }
    const TStringList& Lines() const { return lines_; }
    // Replaces the text with the lines of the stream from its position on,
    // taken as UTF-8 like every text of the toolkit.
    void LoadFromStream(TStream& stream);
    void SetText(const std::string& text);
    bool WordWrap = true;
    bool ScrollBars = false;  // the view shows no scroll bars of its own
    bool ReadOnly = false;

    // The number of lines shown after word wrap, a last empty line not counted.
    int DisplayedLineCount() const;
    // How many whole lines the view shows at once.
    int VisibleLineCount() const;
    // The first line the view shows.
    int TopLine() const;
    // Moves the view so that the line is its first, held between the top and
    // the place where the last line shows at the bottom.
    void SetTopLine(int line);
    // Moves the view as a vertical scroll request of that code would: a
    // line, a page of the visible lines, the top or the bottom.
    void ScrollView(TScrollCode code);

    // Runs when the user moved the view on the view itself: keys, the wheel,
    // a drag of the selection. Moves made through SetTopLine and ScrollView
    // do not run it.
    TNotifyEvent OnScroll;
    // User actions: a scroll request from a key on the view, and the wheel
    // turned by some lines (positive: down). Each moves the view, then runs
    // OnScroll when the first line shown changed.
    void Scroll(TScrollCode code);
    void Wheel(int lines);
    // User action: a peer reports that its view moved by itself.
    void ViewMoved();

private:
    TMemoPeer* MemoPeer() const;
    TStringList lines_;
};

using TScrollEvent = std::function<void(TObject& Sender, TScrollCode ScrollCode, int& ScrollPos)>;

// A vertical scroll bar with a range, a position and step sizes.
class TScrollBar : public TControl {
public:
    TScrollBar(TForm& owner, std::string name) : TControl(owner, TControlKind::ScrollBar, std::move(name)) {
        TabStop = true;
    }
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    int PageSize() const { return pageSize_; }
    // Raises EInvalidOperation "Scrollbar property out of range" when max is
    // below min or below the page size; the position is clamped to the range.
    void SetParams(int position, int min, int max);
    void SetMin(int min) { SetParams(position_, min, max_); }
    void SetMax(int max) { SetParams(position_, min_, max); }
    void SetPosition(int position) { SetParams(position, min_, max_); }
    void SetPageSize(int pageSize);
    int SmallChange = 1;
    int LargeChange = 1;

    TScrollEvent OnScroll;
    // User action: the wheel turned over the scroll bar by some lines
    // (positive: down), as that many line steps.
    void Wheel(int lines);
    // User action: a scroll request. Moves the position by the code (a line
    // or page step, top, bottom, or trackPos for a thumb drag or release),
    // clamped to the range, runs OnScroll with the new position, and keeps
    // the position the handler leaves. A disabled scroll bar takes none.
    void Scroll(TScrollCode code, int trackPos = 0);

private:
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    int pageSize_ = 0;
};

class TProgressBar : public TControl {
public:
    TProgressBar(TForm& owner, std::string name) : TControl(owner, TControlKind::ProgressBar, std::move(name)) {}
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    void SetRange(int min, int max);
    // Clamped to the range.
    void SetPosition(int position);

private:
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
};

// The drive box: one entry per drive, each beginning with its drive letter
// in lower case ("c: [system]"). The entries come from the host when the
// form is created.
class TDriveComboBox : public TControl {
public:
    TDriveComboBox(TForm& owner, std::string name) : TControl(owner, TControlKind::DriveComboBox, std::move(name)) {
        TabStop = true;
    }
    const std::vector<std::string>& Items() const { return items_; }
    int ItemIndex() const { return itemIndex_; }
    // The current drive letter, lower case; 0 while there is no entry.
    char Drive() const { return drive_; }
    // Selects the first entry of that letter (either case) and makes it the
    // current drive; runs OnChange when the current drive changed. A letter
    // with no entry changes nothing.
    void SetDrive(char letter);
    // Selects an entry by index and makes its letter the current drive, with
    // OnChange as SetDrive. This is also the user's choice of an entry.
    void Select(int index);

    TNotifyEvent OnChange;
    void Realized() override;

private:
    std::vector<std::string> items_;
    int itemIndex_ = -1;
    char drive_ = 0;
};

// The media player: plays a sound file asynchronously. Each command raises
// EMCIDeviceError when the device refuses it, or when there is no device.
class TMediaPlayer : public TControl {
public:
    TMediaPlayer(TForm& owner, std::string name) : TControl(owner, TControlKind::MediaPlayer, std::move(name)) {}
    std::string FileName;
    void Open();
    void Play();  // returns at once
    void Stop();
    void Close();

private:
    TMediaPlayerPeer& Device() const;
};

// ---- Forms --------------------------------------------------------------------

using TCloseEvent = std::function<void(TObject& Sender, TCloseAction& Action)>;

// A top-level window. Derived forms declare their controls as members; the
// application creates the form, the host attaches the peers, then OnCreate runs.
class TForm : public TObject {
public:
    explicit TForm(TApplication& application, std::string name);
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    TApplication& Application() const { return application_; }
    const std::string& Name() const { return name_; }
    const std::vector<TControl*>& Controls() const { return controls_; }
    // The tab stops in the order Tab visits them: those SetTabOrder names
    // first, in its order, then the other tab stops in creation order.
    std::vector<TControl*> TabOrder() const;
    void SetTabOrder(std::vector<TControl*> first) { tabOrder_ = std::move(first); }

    int Left() const { return left_; }
    int Top() const { return top_; }
    void SetPosition(int left, int top);
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    void SetClientSize(int width, int height);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    // A length of the design, given in pixels at 96 per inch, in pixels of
    // the display the form is shown on.
    int Scaled(int designPixels) const;
    TBorderStyle BorderStyle = TBorderStyle::None;
    bool CloseBoxOnly = true;  // a single border's title bar carries only the close box
    TColor Color = clBtnFace;
    TFont Font;

    bool Visible() const { return visible_; }
    void Show();
    void Hide();
    TWindowState WindowState() const { return windowState_; }
    // User action: the minimise button; also callable.
    void Minimize();
    // User action: the close box; also callable. Runs OnClose; unless the
    // handler answers None the form hides, and the main form's closing ends
    // the application.
    void Close();
    // Shows the form and waits until it is closed.
    void ShowModal();
    bool Modal() const { return modal_; }

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TCloseEvent OnClose;
    TNotifyEvent OnDestroy;

    TControlPeer* Peer() const { return peer_.get(); }
    void AttachPeer(std::unique_ptr<TControlPeer> peer);

    // Places the aligned controls: bottom-aligned ones along the bottom edge
    // at full width, then client-aligned ones over what is left. Hidden
    // controls take no room.
    void Realign();

private:
    friend class TControl;
    void Insert(TControl& control);
    void Remove(TControl& control);
    void Changed(TChange what);

    TApplication& application_;
    std::string name_;
    std::vector<TControl*> controls_;
    std::vector<TControl*> tabOrder_;
    int left_ = 0, top_ = 0;
    int clientWidth_ = 0, clientHeight_ = 0;
    std::string caption_;
    bool visible_ = false;
    bool modal_ = false;
    TWindowState windowState_ = TWindowState::Normal;
    std::unique_ptr<TControlPeer> peer_;
};

// ---- Application ----------------------------------------------------------------

// Dialog kinds, as the installer asks for them.
enum class TDialogKind {
    Plain,      // text and OK, the application title as caption
    Error,      // caption "Error", error icon, OK
    System,     // the system message box with the caller's caption and flags
    Exception,  // the default error box for an error escaping a handler
};

// Flags of the system message box and its answer, as the system numbers them.
inline constexpr uint32_t mbOK = 0x00000000;
inline constexpr uint32_t mbYesNo = 0x00000004;
inline constexpr uint32_t mbRetryCancel = 0x00000005;
inline constexpr uint32_t mbIconError = 0x00000010;
inline constexpr uint32_t mbIconQuestion = 0x00000020;
inline constexpr uint32_t mbIconWarning = 0x00000030;
inline constexpr uint32_t mbIconInformation = 0x00000040;
inline constexpr int idOK = 1;
inline constexpr int idCancel = 2;
inline constexpr int idRetry = 4;
inline constexpr int idYes = 6;
inline constexpr int idNo = 7;
// Show state for the shell's "open".
inline constexpr int swShow = 5;

struct TDialog {
    TDialogKind Kind = TDialogKind::Plain;
    std::string Text;
    std::string Caption;
    uint32_t Flags = mbOK;
    bool operator==(const TDialog&) const = default;
};

class TApplication : public TObject {
public:
    explicit TApplication(TToolkitHost& host);
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    TToolkitHost& Host() const { return host_; }
    std::string Title;
    // The running program's full path.
    std::string ExeName() const;

    // Creates a form of type F, which takes (TApplication&) first. Once the
    // form's constructor has set its design properties, the host attaches
    // the form's peer, then each control's in creation order (each control's
    // Realized follows its peer), the form realigns, and OnCreate runs under
    // the default error handling. The first form created is the main form.
    // The application owns its forms.
    template <class F, class... Args>
    F& CreateForm(Args&&... args) {
        auto form = std::make_unique<F>(*this, std::forward<Args>(args)...);
        F& ref = *form;
        AddForm(std::move(form));
        return ref;
    }
    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

    // Shows the main form and processes messages until an end is requested.
    void Run();
    // Asks the application to end. Only posts the request: the running
    // handler goes on; a modal form shown afterwards closes at once.
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ProcessMessages();

    // Runs a handler; an error escaping it is shown in the default error box
    // and the application goes on.
    void Guard(const std::function<void()>& handler);
    void HandleException(const std::exception& error);

    // Dialogs; each waits for the user and returns the button's code.
    void ShowMessage(const std::string& text);
    void ShowError(const std::string& text);
    int MessageBox(TForm* owner, const std::string& text, const std::string& caption, uint32_t flags);

    // The shell's "open" of a file or address; the result is the shell's.
    int ShellOpen(TForm* owner, const std::string& file, const std::string& parameters,
                  const std::string& directory, int showCmd);

private:
    void AddForm(std::unique_ptr<TForm> form);

    TToolkitHost& host_;
    std::vector<std::unique_ptr<TForm>> forms_;
    bool terminated_ = false;
};

// ---- Non-visual components --------------------------------------------------------

// Decodes JPEG streams into an attached bitmap through the host.
class TJpegLoader : public TObject {
public:
    explicit TJpegLoader(TApplication& application) : application_(application) {}
    bool StreamHeaders = false;  // off: the stream holds the JPEG data alone
    TBitmap* Target = nullptr;
    // Decodes the stream from its position into Target; raises EInvalidGraphic
    // when the data is not a picture, leaving Target as it was.
    void LoadFromStream(TStream& stream);

private:
    TApplication& application_;
};
