// The Win32 host: peers by control kind, the message loop and modal
// showing, message boxes, the shell's "open", pictures, resources and
// drives.
#include "platform/toolkit/win32/toolkit_win32.h"

#include <objbase.h>
#include <commctrl.h>
#include <shellapi.h>

#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/toolkit/toolkit_html.h"
#include "platform/toolkit/toolkit_styled_button.h"
#include "platform/toolkit/win32/toolkit_batch_ui.h"
#include "platform/toolkit/win32/toolkit_drives.h"
#include "platform/toolkit/win32/toolkit_peer.h"
#include "platform/toolkit/win32/toolkit_picture.h"
#include "platform/win32/wide_text.h"

namespace {

constexpr const char* SInvalidJpeg = "JPEG error #53";
constexpr const char* SInvalidBitmap = "Bitmap image is not valid";

// The rest of a stream, from its position on.
std::vector<uint8_t> ReadRest(TStream& stream) {
    const int64_t left = stream.Size() - stream.Position();
    std::vector<uint8_t> data(static_cast<size_t>(left > 0 ? left : 0));
    if (!data.empty()) stream.ReadBuffer(data.data(), static_cast<int32_t>(data.size()));
    return data;
}

// The owner window of a dialog: the form's window while it is on screen.
// A hidden owner would keep the dialog out of the taskbar and behind other
// windows, as at start-up before the main window shows.
HWND VisibleWindow(const TForm* form) {
    HWND window = TWin32Host::FormWindow(form);
    return window && IsWindowVisible(window) ? window : nullptr;
}

// Hands one message on. Keys go through the dialog manager of the window
// they belong to first, so Tab, Shift+Tab and Enter move between and press
// the controls of every form as in a dialog.
void Dispatch(MSG& message) {
    if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST && message.hwnd) {
        HWND root = GetAncestor(message.hwnd, GA_ROOT);
        if (root && IsDialogMessageW(root, &message)) return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

// One pass over the queue; false when the quit request was met, which is
// put back so that the loop that owns it sees it too.
bool DispatchPending() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        Dispatch(message);
    }
    return true;
}

}  // namespace

TWin32Host::TWin32Host() : batchUI_(std::make_unique<TWin32BatchUI>(*this)) {
    // The shell's "open" may hand the request to COM components, and the
    // shortcut writer uses the shell's link object: COM is initialised once
    // for the user-interface thread here and released when the host goes,
    // after the application and its forms.
    comReady_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    TPaintedPeer::RegisterClasses();
}

TWin32Host::~TWin32Host() {
    if (comReady_) CoUninitialize();
}

HWND TWin32Host::FormWindow(const TForm* form) {
    // This host gives every form a TFormPeer.
    auto* peer = form ? static_cast<TFormPeer*>(form->Peer()) : nullptr;
    return peer ? peer->Handle() : nullptr;
}

std::unique_ptr<TControlPeer> TWin32Host::CreateFormPeer(TForm& form) {
    return std::make_unique<TFormPeer>(form, *this);
}

std::unique_ptr<TControlPeer> TWin32Host::CreatePeer(TControl& control) {
    switch (control.Kind()) {
    case TControlKind::Label: return CreateLabelPeer(static_cast<TLabel&>(control));
    case TControlKind::SpeedButton: return CreateSpeedButtonPeer(static_cast<TSpeedButton&>(control));
    case TControlKind::Image: return std::make_unique<TImagePeer>(static_cast<TImage&>(control));
    case TControlKind::Memo: return CreateMemoPeer(static_cast<TMemo&>(control));
    case TControlKind::ScrollBar: return CreateScrollBarPeer(static_cast<TScrollBar&>(control));
    case TControlKind::ProgressBar: return CreateProgressBarPeer(static_cast<TProgressBar&>(control));
    case TControlKind::DriveComboBox: return CreateDriveComboBoxPeer(static_cast<TDriveComboBox&>(control));
    case TControlKind::MediaPlayer: return CreateMediaPlayerPeer(static_cast<TMediaPlayer&>(control));
    case TControlKind::HtmlView: return CreateHtmlViewPeer(static_cast<THtmlView&>(control));
    case TControlKind::StyledSpeedButton:
        return CreateStyledSpeedButtonPeer(static_cast<TStyledSpeedButton&>(control));
    case TControlKind::Form: break;
    }
    return nullptr;
}

std::string TWin32Host::ExeName() { return ExecutableFileName(); }

int TWin32Host::PixelsPerInch() {
    // The program declares itself aware of the system's resolution, which
    // every monitor then shares for it; the system scales no window of ours.
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// ---- Messages -------------------------------------------------------------------------

void TWin32Host::Run(TApplication&) {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
}

void TWin32Host::PostQuit() { PostQuitMessage(0); }

void TWin32Host::ProcessMessages() { DispatchPending(); }

void TWin32Host::RunModal(TForm& form) {
    // The main window waits while the form is shown.
    std::vector<HWND> disabled;
    TForm* main = form.Application().MainForm();
    HWND mainWindow = FormWindow(main);
    if (main != &form && mainWindow && IsWindowEnabled(mainWindow)) {
        EnableWindow(mainWindow, FALSE);
        disabled.push_back(mainWindow);
    }
    MSG message;
    while (form.Visible() && form.Modal()) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            // The quit request ends the wait and goes on to the main loop.
            if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        Dispatch(message);
    }
    for (HWND window : disabled) EnableWindow(window, TRUE);
    if (!disabled.empty()) SetActiveWindow(disabled.front());
}

// ---- Dialogs and the shell --------------------------------------------------------------

int TWin32Host::ShowDialog(TForm* owner, const TDialog& dialog) {
    HWND window = VisibleWindow(owner);
    UINT flags = static_cast<UINT>(dialog.Flags);
    std::string caption = dialog.Caption;
    switch (dialog.Kind) {
    case TDialogKind::Plain: flags = MB_OK; break;
    case TDialogKind::Error:
        flags = MB_OK | MB_ICONERROR;
        caption = "Error";
        break;
    case TDialogKind::Exception: flags = MB_OK | MB_ICONERROR; break;
    case TDialogKind::System: break;
    }
    if (!window) flags |= MB_TASKMODAL | MB_SETFOREGROUND;
    // The text may name files, whose names are UTF-8 like every path.
    return MessageBoxW(window, WideFromUtf8(dialog.Text).c_str(), WideFromUtf8(caption).c_str(), flags);
}

int TWin32Host::ShellOpen(TForm* owner, const std::string& file, const std::string& parameters,
                          const std::string& directory, int showCmd) {
    const TWideText wideFile = WideFromUtf8(file), wideParameters = WideFromUtf8(parameters),
                    wideDirectory = WideFromUtf8(directory);
    HINSTANCE result = ShellExecuteW(FormWindow(owner), L"open", wideFile.c_str(),
                                     parameters.empty() ? nullptr : wideParameters.c_str(),
                                     directory.empty() ? nullptr : wideDirectory.c_str(), showCmd);
    return static_cast<int>(reinterpret_cast<INT_PTR>(result));
}

// ---- Pictures and resources ---------------------------------------------------------------

void TWin32Host::DecodeJpeg(TStream& stream, TBitmap& target) {
    std::vector<uint8_t> data = ReadRest(stream);
    // The system's decoder takes other formats too; a JPEG loader takes JPEG alone.
    if (data.size() < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) throw EInvalidGraphic(SInvalidJpeg);
    TOwnedBitmap decoded = DecodePicture(data.data(), data.size());
    if (!decoded) throw EInvalidGraphic(SInvalidJpeg);
    PixelsFromBitmap(decoded.Get(), target);
}

void TWin32Host::LoadPictureFile(const std::string& fileName, TBitmap& target) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    std::vector<uint8_t> data = ReadRest(file);
    if (data.size() < 2 || data[0] != 'B' || data[1] != 'M') throw EInvalidGraphic(SInvalidBitmap);
    TOwnedBitmap decoded = DecodePicture(data.data(), data.size());
    if (!decoded) throw EInvalidGraphic(SInvalidBitmap);
    PixelsFromBitmap(decoded.Get(), target);
}

std::optional<std::vector<uint8_t>> TWin32Host::LoadResource(const std::string& name, const std::string& type) {
    std::string bytes;
    if (!LoadResourceBytes(name.c_str(), type.c_str(), bytes)) return std::nullopt;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool TWin32Host::LoadPictureResource(const std::string& name, TBitmap& target) {
    TOwnedBitmap bitmap = ::LoadPictureResource(name.c_str());
    if (!bitmap) return false;
    PixelsFromBitmap(bitmap.Get(), target);
    return true;
}

// ---- Drives and the batch extractor ----------------------------------------------------------

std::vector<std::string> TWin32Host::DriveEntries() {
    std::vector<std::string> entries;
    for (const TDriveEntry& drive : ListDrives()) entries.push_back(drive.Text);
    return entries;
}

TBatchUI& TWin32Host::BatchUI() { return *batchUI_; }

void TWin32Host::SetBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    // Show the change at once, without waiting for the mouse to move.
    POINT at;
    GetCursorPos(&at);
    SetCursorPos(at.x, at.y);
}
