// The batch extractor's dialogs and cursor on real windows.
#include "platform/toolkit/win32/toolkit_batch_ui.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>
// The interface's own MessageBox, not the system's macro of that name.
#undef MessageBox

#include <algorithm>
#include <vector>

#include "platform/toolkit/win32/toolkit_win32.h"
#include "platform/win32/wide_text.h"

namespace {

// The window that owns the dialogs: the foreground window of this process
// when it is one of ours and visible, else none.
HWND DialogOwner() {
    HWND window = GetForegroundWindow();
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // A window of another program must not become the owner, since a modal dialog disables its
    // owner while it is open.
    return window && process == GetCurrentProcessId() && IsWindowVisible(window) ? window : nullptr;
}

struct TButtonsMapping {
    TMsgButtons Buttons;
    UINT Flags;
};
constexpr TButtonsMapping kButtonFlags[] = {
    {TMsgButtons::OK, MB_OK},
    {TMsgButtons::OKCancel, MB_OKCANCEL},
    {TMsgButtons::YesNo, MB_YESNO},
};

struct TAnswerMapping {
    int Answer;
    TMsgResult Result;
};
constexpr TAnswerMapping kAnswers[] = {
    {IDOK, TMsgResult::OK}, {IDCANCEL, TMsgResult::Cancel}, {IDYES, TMsgResult::Yes}, {IDNO, TMsgResult::No}};

// Frees the shell's item lists.
struct TItemList {
    LPITEMIDLIST list = nullptr;
    ~TItemList() {
        if (list) CoTaskMemFree(list);
    }
};

// The shell calls this with the lParam given in BROWSEINFO. The start folder can be selected once
// the dialog is initialised; TRUE says that data points to a path string, not an item list.
int CALLBACK BrowseStart(HWND window, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED && data) SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

}  // namespace

TMsgResult TWin32BatchUI::MessageBox(const std::string& text, const std::string& caption, TMsgButtons buttons) {
    UINT flags = MB_OK;
    for (const auto& mapping : kButtonFlags)
        if (mapping.Buttons == buttons) flags = mapping.Flags;
    HWND owner = DialogOwner();
    // With no owner to disable, MB_TASKMODAL disables the thread's top-level windows instead, so
    // the user cannot work in them behind the box.
    if (!owner) flags |= MB_TASKMODAL | MB_SETFOREGROUND;
    const int answer = MessageBoxW(owner, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(), flags);
    for (const auto& mapping : kAnswers)
        if (mapping.Answer == answer) return mapping.Result;
    // MessageBoxW returns 0 when it fails, which matches no row; a box that could not be shown
    // thus counts as a cancel.
    return TMsgResult::Cancel;
}

bool TWin32BatchUI::OpenFileDialog(const std::string& title, const std::string& filter,
                                   const std::string& initialDir, std::string& fileName) {
    // The filter comes as "Text|pattern|Text|pattern"; the dialog wants NULs.
    const TWideText wideFilter = WideFromUtf8(filter);
    std::vector<wchar_t> filters(wideFilter.c_str(), wideFilter.c_str() + wideFilter.size());
    for (wchar_t& c : filters)
        if (c == L'|') c = L'\0';
    // One NUL ends the last pattern and the other ends the list: "Text|*.txt" becomes Text, NUL,
    // *.txt, NUL, NUL.
    filters.insert(filters.end(), 2, L'\0');
    std::vector<wchar_t> buffer(32768, L'\0');
    const TWideText initialName = WideFromUtf8(fileName);
    // At most 32767 characters are copied, so the buffer keeps a closing NUL even for an overlong
    // name.
    std::copy_n(initialName.c_str(), std::min(initialName.size(), buffer.size() - 1), buffer.begin());
    // The dialog structure holds bare pointers into these texts, so they must live until
    // GetOpenFileNameW returns.
    const TWideText wideInitialDir = WideFromUtf8(initialDir), wideTitle = WideFromUtf8(title);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = DialogOwner();
    dialog.lpstrFilter = filter.empty() ? nullptr : filters.data();
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrInitialDir = initialDir.empty() ? nullptr : wideInitialDir.c_str();
    dialog.lpstrTitle = title.empty() ? nullptr : wideTitle.c_str();
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // False covers both a cancel and an error; fileName then keeps what the caller passed in.
    if (!GetOpenFileNameW(&dialog)) return false;
    fileName = Utf8FromWide(buffer.data(), wcslen(buffer.data()));
    return true;
}

bool TWin32BatchUI::SelectFolderDialog(const std::string& startDir, std::string& folder) {
    wchar_t chosen[MAX_PATH] = {};
    const TWideText wideStart = WideFromUtf8(startDir);
    BROWSEINFOW browse{};
    browse.hwndOwner = DialogOwner();
    browse.pszDisplayName = chosen;
    browse.lpszTitle = L"Select a folder";
    // The dialog's "Make New Folder" lets the user create the folder.
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    browse.lpfn = &BrowseStart;
    // BrowseStart reads this pointer while the dialog runs, so wideStart must outlive the call; 0
    // makes it skip the selection.
    browse.lParam = startDir.empty() ? 0 : reinterpret_cast<LPARAM>(wideStart.c_str());
    TItemList result{SHBrowseForFolderW(&browse)};
    // The buffer held the display name until here and now receives the full path. An item without
    // a file system path fails the conversion, and folder is left alone.
    if (!result.list || !SHGetPathFromIDListW(result.list, chosen)) return false;
    folder = Utf8FromWide(chosen, wcslen(chosen));
    return true;
}

// The host keeps the state, so this reports a busy state whoever set it there.
TCursor TWin32BatchUI::Cursor() const { return host_.Busy() ? TCursor::HourGlass : TCursor::Default; }

void TWin32BatchUI::SetCursor(TCursor cursor) { host_.SetBusy(cursor == TCursor::HourGlass); }

// The extractor asks before every block it reads and for every entry without
// data: thousands of times a second in a run of small or empty files, and
// each dispatch repaints the progress. Once a tick of the system's clock (10
// to 16 ms) keeps the window answering at once and costs the run nothing.
void TWin32BatchUI::ProcessMessages() {
    const DWORD now = GetTickCount();
    if (dispatched_ && now - lastDispatch_ < kDispatchIntervalMs) return;
    dispatched_ = true;
    lastDispatch_ = now;
    host_.ProcessMessages();
}
