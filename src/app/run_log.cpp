// The run's log file.
#include "app/run_log.h"

#include <ctime>
#include <exception>

#include "platform/file_stream.h"
#include "platform/files.h"

namespace {

// The local time as YYYY-MM-DD hh:mm:ss.
std::string Now() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    char text[24] = "";
    if (local) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
    return text;
}

// A text of several lines (the uninstaller's report) on one line.
std::string OneLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            if (!line.empty() && line.back() != ' ') line += ' ';
            continue;
        }
        line += c;
    }
    return line;
}

std::string AnswerName(int answer) {
    switch (answer) {
    case idOK: return "OK";
    case 2: return "Cancel";
    case 3: return "Abort";
    case 4: return "Retry";
    case idYes: return "Yes";
    case 7: return "No";
    default: return std::to_string(answer);
    }
}

// The system's icon flags that mark a failure.
constexpr uint32_t kIconMask = 0xF0;
constexpr uint32_t kButtonMask = 0x0F;

}  // namespace

TRunLog::TRunLog() = default;
TRunLog::~TRunLog() = default;

bool TRunLog::Open(const std::string& fileName) {
    try {
        file_ = std::make_unique<TFileStream>(fileName, fmCreate);
        return true;
    } catch (const std::exception&) {
        file_.reset();
        return false;
    }
}

void TRunLog::Line(const std::string& event, const std::string& text) {
    if (!file_) return;
    const std::string line = Now() + " " + event + " " + OneLine(text) + "\r\n";
    try {
        file_->WriteBuffer(line.data(), static_cast<int32_t>(line.size()));
    } catch (const std::exception&) {
        // A log that can't be written any more does not stop the run.
        file_.reset();
    }
}

void TRunLog::Dialog(const TDialog& dialog, int answer) {
    const uint32_t icon = dialog.Flags & kIconMask;
    const bool system = dialog.Kind == TDialogKind::System;
    const bool asked = system && (dialog.Flags & kButtonMask) != mbOK;
    // Only the system box's caption says more than its kind.
    std::string text = system && !dialog.Caption.empty() ? dialog.Caption + ": " + dialog.Text : dialog.Text;
    if (asked) text += " -> " + AnswerName(answer);
    if (system && icon == mbIconQuestion) Line("question", text);
    else if (system && (icon == mbIconInformation || icon == 0)) Line("message", text);
    else Line("failure", text);
}
