// MCI through its command strings: each player opens its file under an alias
// of its own, so that several players don't share a device.
#include "platform/toolkit/win32/toolkit_media.h"

#include <windows.h>

#include "platform/toolkit/win32/toolkit_system.h"
#include "platform/win32/wide_text.h"

namespace {

// The wide forms: a command names a file by its path, which may hold any name.
using MciSendStringFn = DWORD(WINAPI*)(const wchar_t* command, wchar_t* answer, UINT answerSize, HWND callback);
using MciGetErrorStringFn = BOOL(WINAPI*)(DWORD error, wchar_t* text, UINT textSize);

}  // namespace

TMciPlayer::TMciPlayer() {
    static unsigned next = 0;
    alias_ = "player" + std::to_string(++next);
}

TMciPlayer::~TMciPlayer() { Close(); }

bool TMciPlayer::Send(const std::string& command) {
    static const auto send = SystemFunctionAs<MciSendStringFn>("winmm.dll", "mciSendStringW");
    static const auto errorText = SystemFunctionAs<MciGetErrorStringFn>("winmm.dll", "mciGetErrorStringW");
    if (!send || !errorText) {
        lastError_ = "The multimedia library is not available.";
        return false;
    }
    DWORD error = send(WideFromUtf8(command).c_str(), nullptr, 0, nullptr);
    if (error == 0) {
        lastError_.clear();
        return true;
    }
    wchar_t text[256] = {};
    if (errorText(error, text, 256)) lastError_ = Utf8FromWide(text, wcslen(text));
    else lastError_ = "MCI error " + std::to_string(error);
    return false;
}

bool TMciPlayer::Open(const std::string& fileName) {
    if (open_ && !Close()) return false;
    if (fileName.find('"') != std::string::npos) {
        lastError_ = "The file name holds a quotation mark.";
        return false;
    }
    open_ = Send("open \"" + fileName + "\" alias " + alias_);
    return open_;
}

bool TMciPlayer::Play() {
    if (!open_) {
        lastError_ = "The device is not open.";
        return false;
    }
    return Send("play " + alias_ + " from 0");
}

bool TMciPlayer::Stop() {
    if (!open_) {
        lastError_ = "The device is not open.";
        return false;
    }
    return Send("stop " + alias_);
}

bool TMciPlayer::Close() {
    if (!open_) return true;
    bool closed = Send("close " + alias_);
    open_ = false;
    return closed;
}
