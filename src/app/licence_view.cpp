// The agreement's scroll bar and the window's own chrome: "Accept" becomes
// enabled once the user has stepped the agreement down to its end; the
// leave buttons, the minimise button and the "X" label.
#include "app/main_form.h"

void TForm1::ScrollBar1Scroll(TObject&, TScrollCode ScrollCode, int& ScrollPos) {
    // Only line and page steps move the view and count towards the end; a
    // thumb drag, top, bottom and the end of scrolling do neither.
    switch (ScrollCode) {
    case TScrollCode::LineUp:
    case TScrollCode::LineDown:
    case TScrollCode::PageUp:
    case TScrollCode::PageDown: Memo1.ScrollView(ScrollCode); break;
    default: return;
    }
    if (ScrollPos >= Memo1.DisplayedLineCount() - kAgreementScreenLines) SpeedButton1.SetEnabled(true);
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
