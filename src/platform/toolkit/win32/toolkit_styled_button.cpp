// The styled flat button: a face of its own colour, another while the
// mouse is over it, a thin frame and a centred caption. It shares the flat
// button's window class and mouse handling.
#include "platform/toolkit/toolkit_styled_button.h"
#include "platform/toolkit/win32/toolkit_peer.h"

namespace {

class TStyledSpeedButtonPeer : public TPaintedPeer {
public:
    explicit TStyledSpeedButtonPeer(TStyledSpeedButton& button) : TPaintedPeer(button), button_(button) {
        CreatePainted("TSpeedButton");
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
        DrawTextA(dc, button_.Caption().c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }

private:
    TStyledSpeedButton& button_;
};

}  // namespace

std::unique_ptr<TControlPeer> CreateStyledSpeedButtonPeer(TStyledSpeedButton& button) {
    return std::make_unique<TStyledSpeedButtonPeer>(button);
}
