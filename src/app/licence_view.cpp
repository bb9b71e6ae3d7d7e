// The agreement view and its scroll bar, and the window's own chrome: the
// leave buttons, the minimise button and the "X" label.
//
// The view and the scroll bar are one: the bar's position is the first line
// the view shows, its range runs to where the last line shows at the bottom,
// and a page step is the lines the view shows at once. Whatever moves one
// (the bar's arrows, track, thumb and keys; the wheel and the keys on the
// text) moves the other to the same place. "Accept" becomes enabled once the
// last line of the agreement has been on screen, which an agreement that fits
// the view meets at once; nothing else enables it and nothing disables it.
#include <algorithm>

#include "app/main_form.h"

void TForm1::CoupleAgreement() {
    const int visible = std::max(Memo1.VisibleLineCount(), 1);
    ScrollBar1.LargeChange = visible;
    Memo1.SetTopLine(0);
    ScrollBar1.SetParams(0, 0, std::max(Memo1.DisplayedLineCount() - visible, 0));
    agreementCoupled_ = true;
    NoteAgreementShown();
}

void TForm1::NoteAgreementShown() {
    if (!agreementCoupled_ || agreementSeen_) return;
    if (Memo1.TopLine() + Memo1.VisibleLineCount() < Memo1.DisplayedLineCount()) return;
    agreementSeen_ = true;
    SpeedButton1.SetEnabled(true);
}

void TForm1::ScrollBar1Scroll(TObject&, TScrollCode, int& ScrollPos) {
    // Every request, the thumb's too, takes the view to the bar's new place;
    // the bar then stands where the view could go.
    if (!agreementCoupled_) return;
    Memo1.SetTopLine(ScrollPos);
    ScrollPos = Memo1.TopLine();
    NoteAgreementShown();
}

void TForm1::Memo1Scroll(TObject&) {
    if (!agreementCoupled_) return;
    ScrollBar1.SetPosition(Memo1.TopLine());
    NoteAgreementShown();
}

void TForm1::SpeedButton2Click(TObject&) { LeaveInstaller(); }

void TForm1::SpeedButton4Click(TObject&) { LeaveInstaller(); }

void TForm1::LeaveInstaller() {
    // During the extraction the user confirms first; the run then rolls back.
    if (!ConfirmCancel()) return;
    // Leaving does not close the window, so the welcome message plays on
    // until the process ends. A running installation still reads the list
    // on its way out; the process frees it then.
    if (!installing_) controlList_.reset();
    Application().Terminate();
}

void TForm1::SpeedButton3Click(TObject&) { Minimize(); }

void TForm1::Label4Click(TObject&) { Close(); }

void TForm1::FormClose(TObject&, TCloseAction& Action) {
    if (!ConfirmCancel()) {
        Action = TCloseAction::None;
        return;
    }
    StopWelcomeMessage();
}

void TForm1::StopWelcomeMessage() {
    if (!playerActive_) return;
    try {
        MediaPlayer1.Stop();
        MediaPlayer1.Close();
        playerActive_ = false;
    } catch (const std::exception&) {
        // A player that refuses keeps its flag; the process ends it anyway.
    }
}
