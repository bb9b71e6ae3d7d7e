// The controls the system draws: the multi-line text view, the scroll bar,
// the progress bar and the drive box; and the media player, which has no
// window. Their notifications reach the peer through the form's window.
#include <windows.h>
#include <commctrl.h>

#include "platform/toolkit/win32/toolkit_drives.h"
#include "platform/toolkit/win32/toolkit_media.h"
#include "platform/toolkit/win32/toolkit_peer.h"

namespace {

// ---- The text view --------------------------------------------------------------------

// A multi-line edit with word wrap and no scroll bars of its own: the form
// scrolls it from outside.
class TMemoWindowPeer : public TMemoPeer {
public:
    explicit TMemoWindowPeer(TMemo& memo) : memo_(memo), window_(memo) {}

    void Changed(TChange what) override {
        if (what == TChange::Lines) {
            SetWindowTextA(window_.Handle(), memo_.Lines().Text().c_str());
            return;
        }
        window_.Changed(what);
    }

    int DisplayedLineCount() override {
        HWND edit = window_.Handle();
        int count = static_cast<int>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
        if (count <= 0) return 0;
        // The line after a final line break shows as an empty last line.
        const LRESULT lastStart = SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(count - 1), 0);
        if (lastStart >= 0 && SendMessageA(edit, EM_LINELENGTH, static_cast<WPARAM>(lastStart), 0) == 0) --count;
        return count;
    }

    void Scroll(TScrollCode code) override {
        // The edit takes exactly the line and page steps.
        switch (code) {
        case TScrollCode::LineUp:
        case TScrollCode::LineDown:
        case TScrollCode::PageUp:
        case TScrollCode::PageDown:
            SendMessageA(window_.Handle(), EM_SCROLL, static_cast<WPARAM>(code), 0);
            break;
        default: break;
        }
    }

private:
    // The window part: creation and the common properties.
    class TEditWindow : public TControlWindowPeer {
    public:
        explicit TEditWindow(TMemo& memo) : TControlWindowPeer(memo) {
            DWORD style = WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_NOHIDESEL;
            if (!memo.WordWrap) style |= ES_AUTOHSCROLL;
            if (memo.ScrollBars) style |= WS_VSCROLL;
            if (memo.ReadOnly) style |= ES_READONLY;
            CreateChild("EDIT", style, WS_EX_CLIENTEDGE);
            // No limit on what a licence text may hold.
            SendMessageA(Handle(), EM_SETLIMITTEXT, 0, 0);
            SetWindowTextA(Handle(), memo.Lines().Text().c_str());
        }
    };

    TMemo& memo_;
    TEditWindow window_;
};

// ---- The scroll bar -----------------------------------------------------------------

class TScrollBarPeer : public TControlWindowPeer {
public:
    explicit TScrollBarPeer(TScrollBar& scrollBar) : TControlWindowPeer(scrollBar), scrollBar_(scrollBar) {
        CreateChild("SCROLLBAR", SBS_VERT | WS_TABSTOP);
        ApplyRange();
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

private:
    void ApplyRange() {
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, scrollBar_.Min(), scrollBar_.Max(),
                        static_cast<UINT>(scrollBar_.PageSize()), scrollBar_.Position(), 0};
        SetScrollInfo(Handle(), SB_CTL, &info, TRUE);
    }

    TScrollBar& scrollBar_;
};

// ---- The progress bar ---------------------------------------------------------------

class TProgressBarPeer : public TControlWindowPeer {
public:
    explicit TProgressBarPeer(TProgressBar& progressBar)
        : TControlWindowPeer(progressBar), progressBar_(progressBar) {
        CreateChild(PROGRESS_CLASSA, 0);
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
        SendMessageA(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(progressBar_.Min()), progressBar_.Max());
        SendMessageA(Handle(), PBM_SETPOS, static_cast<WPARAM>(progressBar_.Position()), 0);
    }

    TProgressBar& progressBar_;
};

// ---- The drive box --------------------------------------------------------------------

class TDriveComboBoxPeer : public TControlWindowPeer {
public:
    explicit TDriveComboBoxPeer(TDriveComboBox& driveBox) : TControlWindowPeer(driveBox), driveBox_(driveBox) {
        CreateChild("COMBOBOX", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL);
        ApplyBounds();
    }

    void Changed(TChange what) override {
        switch (what) {
        case TChange::Items: FillItems(); break;
        case TChange::ItemIndex:
            SendMessageA(Handle(), CB_SETCURSEL, static_cast<WPARAM>(driveBox_.ItemIndex()), 0);
            break;
        default: TControlWindowPeer::Changed(what); break;
        }
    }

    void Command(WORD code) override {
        if (code != CBN_SELCHANGE) return;
        const int index = static_cast<int>(SendMessageA(Handle(), CB_GETCURSEL, 0, 0));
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
            SendMessageA(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), control_.Height() - 6);
    }

private:
    void FillItems() {
        HWND box = Handle();
        SendMessageA(box, CB_RESETCONTENT, 0, 0);
        for (const std::string& item : driveBox_.Items())
            SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(driveBox_.ItemIndex()), 0);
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
