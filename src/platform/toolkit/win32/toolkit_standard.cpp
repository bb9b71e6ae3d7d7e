// The controls the system draws: the multi-line text view, the scroll bar,
// the progress bar and the drive box; and the media player, which has no
// window. Their notifications reach the peer through the form's window.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <optional>

#include "platform/toolkit/win32/toolkit_drives.h"
#include "platform/toolkit/win32/toolkit_media.h"
#include "platform/toolkit/win32/toolkit_peer.h"
#include "platform/win32/wide_text.h"

namespace {

// ---- The wheel ------------------------------------------------------------------------

// The lines a turn of the wheel moves, by the system's setting (a page when
// it says so); small turns add up until they make a notch.
int WheelLines(int& carry, WPARAM wParam, int pageLines) {
    UINT perNotch = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
    const int lines = perNotch == WHEEL_PAGESCROLL ? std::max(pageLines, 1) : static_cast<int>(perNotch);
    carry += GET_WHEEL_DELTA_WPARAM(wParam);
    const int notches = carry / WHEEL_DELTA;
    carry -= notches * WHEEL_DELTA;
    // A turn away from the user scrolls towards the top.
    return -notches * lines;
}

// Replaces a standard control's window procedure by the peer class's own,
// which hands what it does not take to the system's.
template <class Peer>
void Subclass(HWND window) {
    static WNDPROC system = nullptr;
    struct Procedure {
        static LRESULT CALLBACK Call(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
            auto* peer = static_cast<Peer*>(TWindowPeer::FromHandle(w));
            if (!peer) return CallWindowProcW(system, w, message, wParam, lParam);
            return peer->HandleMessage(message, wParam, lParam,
                                       [&] { return CallWindowProcW(system, w, message, wParam, lParam); });
        }
    };
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure::Call)));
    if (!system) system = previous;
}

// ---- The text view --------------------------------------------------------------------

// A multi-line edit with word wrap and no scroll bars of its own: the form
// scrolls it from outside. Keys and the wheel on it scroll the view by whole
// lines, as the text of a reader does; any move of the view is reported.
class TMemoWindowPeer : public TMemoPeer {
public:
    explicit TMemoWindowPeer(TMemo& memo) : memo_(memo), window_(memo) {}

    void Changed(TChange what) override {
        if (what == TChange::Lines) {
            SetWindowTextW(window_.Handle(), WideFromUtf8(memo_.Lines().Text()).c_str());
            window_.ApplyFont();
            window_.NoteTop();
            return;
        }
        window_.Changed(what);
    }

    int DisplayedLineCount() override {
        HWND edit = window_.Handle();
        int count = static_cast<int>(SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
        if (count <= 0) return 0;
        // The line after a final line break shows as an empty last line.
        const LRESULT lastStart = SendMessageW(edit, EM_LINEINDEX, static_cast<WPARAM>(count - 1), 0);
        if (lastStart >= 0 && SendMessageW(edit, EM_LINELENGTH, static_cast<WPARAM>(lastStart), 0) == 0) --count;
        return count;
    }

    int VisibleLineCount() override { return window_.VisibleLines(); }
    int TopLine() override { return window_.Top(); }
    void ScrollTo(int line) override { window_.ScrollTo(line); }

private:
    // The window part: creation, the common properties and the input.
    class TEditWindow : public TControlWindowPeer {
    public:
        explicit TEditWindow(TMemo& memo) : TControlWindowPeer(memo), memo_(memo) {
            DWORD style = ES_MULTILINE | ES_WANTRETURN | ES_NOHIDESEL;
            if (!memo.WordWrap) style |= ES_AUTOHSCROLL;
            if (memo.ScrollBars) style |= WS_VSCROLL;
            if (memo.ReadOnly) style |= ES_READONLY;
            CreateChild(L"EDIT", style, WS_EX_CLIENTEDGE);
            // No limit on what a licence text may hold.
            SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);
            SetWindowTextW(Handle(), WideFromUtf8(memo.Lines().Text()).c_str());
            ApplyFont();
            Subclass<TEditWindow>(Handle());
        }

        // The control's font, or one that has every character of the text
        // where that font lacks some.
        void ApplyFont() override {
            font_ = CreateFontFor(memo_.Font());
            if (TOwnedFont covering = FontCovering(font_.Get(), WideFromUtf8(memo_.Lines().Text())))
                font_ = std::move(covering);
            SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
        }

        int Top() {
            asking_ = true;
            const auto top = static_cast<int>(SendMessageW(Handle(), EM_GETFIRSTVISIBLELINE, 0, 0));
            asking_ = false;
            return top;
        }
        void NoteTop() { top_ = Top(); }

        void ScrollTo(int line) {
            moving_ = true;
            SendMessageW(Handle(), EM_LINESCROLL, 0, line - Top());
            moving_ = false;
            NoteTop();
        }

        // Whole lines of the font in the edit's text rectangle.
        int VisibleLines() const {
            RECT text{};
            SendMessageW(Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
            TWindowDC screen(Handle());
            TSelectObject select(screen.DC(), Font());
            TEXTMETRICW metrics{};
            GetTextMetricsW(screen.DC(), &metrics);
            if (metrics.tmHeight <= 0) return 0;
            return std::max(static_cast<int>((text.bottom - text.top) / metrics.tmHeight), 1);
        }

        template <class System>
        LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, const System& system) {
            switch (message) {
            case WM_MOUSEWHEEL: {
                const int lines = WheelLines(wheelCarry_, wParam, VisibleLines());
                Guarded(memo_.Owner().Application(), [&] { memo_.Wheel(lines); });
                NoteTop();
                return 0;
            }
            case WM_KEYDOWN:
                if (const auto code = KeyScroll(wParam)) {
                    Guarded(memo_.Owner().Application(), [&] { memo_.Scroll(*code); });
                    NoteTop();
                    return 0;
                }
                break;
            case WM_GETDLGCODE: {
                // Tab leaves the text for the next control, as in a dialog.
                LRESULT code = system();
                const auto* msg = reinterpret_cast<const MSG*>(lParam);
                if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_TAB)
                    code &= ~static_cast<LRESULT>(DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
                return code;
            }
            }
            // The question below comes back through here: it is answered
            // by the system alone.
            if (asking_) return system();
            const LRESULT result = system();
            // Whatever else moved the view (the caret, a drag of the
            // selection) moves what is coupled to it.
            if (!moving_ && Handle() && Top() != top_) {
                NoteTop();
                Guarded(memo_.Owner().Application(), [&] { memo_.ViewMoved(); });
            }
            return result;
        }

    private:
        // The keys that scroll a reader's text: arrows up and down, the page
        // keys, and Home and End for the top and the bottom.
        static std::optional<TScrollCode> KeyScroll(WPARAM key) {
            if (GetKeyState(VK_SHIFT) < 0) return std::nullopt;
            switch (key) {
            case VK_UP: return TScrollCode::LineUp;
            case VK_DOWN: return TScrollCode::LineDown;
            case VK_PRIOR: return TScrollCode::PageUp;
            case VK_NEXT: return TScrollCode::PageDown;
            case VK_HOME: return TScrollCode::Top;
            case VK_END: return TScrollCode::Bottom;
            default: return std::nullopt;
            }
        }

        TMemo& memo_;
        int top_ = 0;
        int wheelCarry_ = 0;
        bool moving_ = false;
        bool asking_ = false;
    };

    TMemo& memo_;
    TEditWindow window_;
};

// ---- The scroll bar -----------------------------------------------------------------

class TScrollBarPeer : public TControlWindowPeer {
public:
    explicit TScrollBarPeer(TScrollBar& scrollBar) : TControlWindowPeer(scrollBar), scrollBar_(scrollBar) {
        CreateChild(L"SCROLLBAR", SBS_VERT);
        ApplyRange();
        Subclass<TScrollBarPeer>(Handle());
    }

    void Changed(TChange what) override {
        if (what == TChange::Range || what == TChange::Position) {
            ApplyRange();
            return;
        }
        TControlWindowPeer::Changed(what);
    }

    void VerticalScroll(WORD code, WORD position) override {
        if (code > SB_ENDSCROLL) return;
        int trackPos = position;
        if ((code == SB_THUMBTRACK || code == SB_THUMBPOSITION) && scrollBar_.Max() > 0xFFFF) {
            // The message carries 16 bits of the thumb's place; a longer
            // range reads it from the scroll bar while it is dragged.
            SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
            GetScrollInfo(Handle(), SB_CTL, &info);
            trackPos = info.nTrackPos;
        }
        Guarded(control_.Owner().Application(),
                [&] { scrollBar_.Scroll(static_cast<TScrollCode>(code), trackPos); });
    }

    template <class System>
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM, const System& system) {
        if (message != WM_MOUSEWHEEL) return system();
        const int lines = WheelLines(wheelCarry_, wParam, scrollBar_.LargeChange);
        Guarded(control_.Owner().Application(), [&] { scrollBar_.Wheel(lines); });
        return 0;
    }

private:
    void ApplyRange() {
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, scrollBar_.Min(), scrollBar_.Max(),
                        static_cast<UINT>(scrollBar_.PageSize()), scrollBar_.Position(), 0};
        SetScrollInfo(Handle(), SB_CTL, &info, TRUE);
    }

    TScrollBar& scrollBar_;
    int wheelCarry_ = 0;
};

// ---- The progress bar ---------------------------------------------------------------

class TProgressBarPeer : public TControlWindowPeer {
public:
    explicit TProgressBarPeer(TProgressBar& progressBar)
        : TControlWindowPeer(progressBar), progressBar_(progressBar) {
        CreateChild(PROGRESS_CLASSW, 0);
        ApplyState();
    }

    void Changed(TChange what) override {
        if (what == TChange::Range || what == TChange::Position) {
            ApplyState();
            return;
        }
        TControlWindowPeer::Changed(what);
    }

private:
    void ApplyState() {
        SendMessageW(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(progressBar_.Min()), progressBar_.Max());
        SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(progressBar_.Position()), 0);
    }

    TProgressBar& progressBar_;
};

// ---- The drive box --------------------------------------------------------------------

class TDriveComboBoxPeer : public TControlWindowPeer {
public:
    explicit TDriveComboBoxPeer(TDriveComboBox& driveBox) : TControlWindowPeer(driveBox), driveBox_(driveBox) {
        CreateChild(L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL);
        ApplyBounds();
    }

    void Changed(TChange what) override {
        switch (what) {
        case TChange::Items: FillItems(); break;
        case TChange::ItemIndex:
            SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(driveBox_.ItemIndex()), 0);
            break;
        default: TControlWindowPeer::Changed(what); break;
        }
    }

    void Command(WORD code) override {
        if (code != CBN_SELCHANGE) return;
        const int index = static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0));
        Guarded(control_.Owner().Application(), [&] { driveBox_.Select(index); });
    }

protected:
    // The window's height includes the drop-down list; the control's height
    // is that of the closed box.
    void ApplyBounds() override {
        const int listHeight = 8 * 16;
        MoveWindow(Handle(), control_.Left(), control_.Top(), control_.Width(), control_.Height() + listHeight, TRUE);
        // The closed box is its item height plus the frame of three pixels
        // above and below.
        if (control_.Height() > 6)
            SendMessageW(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), control_.Height() - 6);
    }

private:
    void FillItems() {
        HWND box = Handle();
        SendMessageW(box, CB_RESETCONTENT, 0, 0);
        for (const std::string& item : driveBox_.Items())
            SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(item).c_str()));
        SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(driveBox_.ItemIndex()), 0);
    }

    TDriveComboBox& driveBox_;
};

// ---- The media player -----------------------------------------------------------------

// The player has no window: it is never shown.
class TMediaPlayerWindowlessPeer : public TMediaPlayerPeer {
public:
    void Changed(TChange) override {}
    void Open(const std::string& fileName) override { Check(player_.Open(fileName)); }
    void Play() override { Check(player_.Play()); }
    void Stop() override { Check(player_.Stop()); }
    void Close() override { Check(player_.Close()); }

private:
    void Check(bool done) {
        if (!done) throw EMCIDeviceError(player_.LastError());
    }
    TMciPlayer player_;
};

}  // namespace

std::unique_ptr<TControlPeer> CreateMemoPeer(TMemo& memo) { return std::make_unique<TMemoWindowPeer>(memo); }

std::unique_ptr<TControlPeer> CreateScrollBarPeer(TScrollBar& scrollBar) {
    return std::make_unique<TScrollBarPeer>(scrollBar);
}

std::unique_ptr<TControlPeer> CreateProgressBarPeer(TProgressBar& progressBar) {
    return std::make_unique<TProgressBarPeer>(progressBar);
}

std::unique_ptr<TControlPeer> CreateDriveComboBoxPeer(TDriveComboBox& driveBox) {
    return std::make_unique<TDriveComboBoxPeer>(driveBox);
}

std::unique_ptr<TControlPeer> CreateMediaPlayerPeer(TMediaPlayer&) {
    return std::make_unique<TMediaPlayerWindowlessPeer>();
}
