// The observed and the unattended host.
#include "platform/toolkit/observed_host.h"

namespace {

// The system's button sets and answers, as it numbers them.
constexpr uint32_t kButtonMask = 0x0F;
constexpr uint32_t kOKCancel = 1;
constexpr uint32_t kAbortRetryIgnore = 2;
constexpr uint32_t kYesNoCancel = 3;
constexpr uint32_t kYesNo = 4;
constexpr uint32_t kRetryCancel = 5;
constexpr int kAnswerCancel = 2;
constexpr int kAnswerAbort = 3;

}  // namespace

int TObservedHost::ShowDialog(TForm* owner, const TDialog& dialog) {
    const int answer = inner_.ShowDialog(owner, dialog);
    Tell(dialog, answer);
    return answer;
}

int UnattendedAnswer(const TDialog& dialog) {
    if (dialog.Kind != TDialogKind::System) return idOK;
    switch (dialog.Flags & kButtonMask) {
    case kYesNo: return idYes;
    case kOKCancel:
    case kYesNoCancel:
    case kRetryCancel: return kAnswerCancel;
    case kAbortRetryIgnore: return kAnswerAbort;
    default: return idOK;
    }
}

TUnattendedHost::TUnattendedHost(TToolkitHost& inner, TDialogObserver observer)
    : TObservedHost(inner, std::move(observer)) {
    // The extractor's own questions: a note is taken, anything else declined
    // (no file replaced that the run did not mean to replace, no disk asked for).
    batchUI_.MessageRule = [this](const std::string& text, const std::string& caption, TMsgButtons buttons) {
        const TMsgResult answer = buttons == TMsgButtons::OK       ? TMsgResult::OK
                                  : buttons == TMsgButtons::YesNo ? TMsgResult::No
                                                                  : TMsgResult::Cancel;
        Tell(TDialog{TDialogKind::System, text, caption, buttons == TMsgButtons::OK ? mbOK : kOKCancel},
             answer == TMsgResult::OK ? idOK : kAnswerCancel);
        return answer;
    };
}

int TUnattendedHost::ShowDialog(TForm*, const TDialog& dialog) {
    const int answer = UnattendedAnswer(dialog);
    Tell(dialog, answer);
    return answer;
}
