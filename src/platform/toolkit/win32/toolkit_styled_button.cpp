// The styled flat button: a face of its own colour, another while the
// mouse is over it, a thin frame and a centred caption. It shares the flat
// button's window, mouse and keys; the focus shows as a dotted frame.
#include "platform/toolkit/toolkit_styled_button.h"
#include "platform/toolkit/win32/toolkit_peer.h"
#include "platform/win32/wide_text.h"

namespace {

class TStyledSpeedButtonPeer : public TButtonPeer {
public:
    explicit TStyledSpeedButtonPeer(TStyledSpeedButton& button) : TButtonPeer(button), button_(button) {
        CreateButton();
    }

protected:
    void Paint(HDC dc, const RECT& client) override {
        const bool hot = button_.Enabled() && (Hot() || Pressed());
        TOwnedBrush face(CreateSolidBrush(ToColorRef(hot ? button_.HotColor : button_.Color())));
        FillRect(dc, &client, face.Get());
        TOwnedBrush frame(CreateSolidBrush(ToColorRef(button_.FrameColor)));
        FrameRect(dc, &client, frame.Get());
        RECT text = client;
        if (Pressed()) OffsetRect(&text, 1, 1);
        TSelectObject select(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, button_.Enabled() ? ToColorRef(button_.Font().Color) : GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc, WideFromUtf8(button_.Caption()).c_str(), -1, &text,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (Focused()) {
            RECT focus = client;
            InflateRect(&focus, -3, -3);
            DrawFocusRect(dc, &focus);
        }
    }

private:
    TStyledSpeedButton& button_;
};

}  // namespace

std::unique_ptr<TControlPeer> CreateStyledSpeedButtonPeer(TStyledSpeedButton& button) {
    return std::make_unique<TStyledSpeedButtonPeer>(button);
}
