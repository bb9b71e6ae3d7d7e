// The Win32 host's side of the shortcut writer: a shortcut file saved
// through the shell's link object and its IPersistFile interface, and the
// user's special folders from the shell. COM is the host's, initialised once
// for the user-interface thread (toolkit_win32.cpp).
#include "platform/toolkit/win32/toolkit_windows.h"

#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "platform/hex_digits.h"
#include "platform/toolkit/shortcut_link.h"
#include "platform/toolkit/win32/toolkit_handles.h"
#include "platform/toolkit/win32/toolkit_win32.h"
#include "platform/win32/wide_text.h"

namespace {

[[noreturn]] void RaiseOleError(const char* what, HRESULT result) {
    throw EOleSysError(std::string(what) + " (error " + Hex8(static_cast<uint32_t>(result)) + ")",
                       static_cast<int32_t>(result));
}

}  // namespace

bool TWin32Host::SaveShellLink(const std::string& fileName, const TShellLink& link) {
    IShellLinkW* created = nullptr;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      reinterpret_cast<void**>(&created));
    if (FAILED(result)) RaiseOleError("The shell's link object is not available", result);
    TOwnedInterface<IShellLinkW> shellLink(created);

    // What the setters answer is not looked at: a value the link object
    // refuses shows in the saved file, which is what counts.
    // Every field is UTF-8, as paths are everywhere in the program.
    IShellLinkW& object = *shellLink.Get();
    object.SetPath(WideFromUtf8(link.Path).c_str());
    object.SetWorkingDirectory(WideFromUtf8(link.WorkingDirectory).c_str());
    object.SetArguments(WideFromUtf8(link.Arguments).c_str());
    object.SetDescription(WideFromUtf8(link.Description).c_str());
    object.SetShowCmd(link.ShowCmd);
    if (link.HotKey != 0) object.SetHotkey(link.HotKey);
    object.SetIconLocation(WideFromUtf8(link.IconLocation).c_str(), link.IconIndex);

    IPersistFile* persist = nullptr;
    result = object.QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
    if (FAILED(result)) RaiseOleError("The shell's link object can't be saved", result);
    TOwnedInterface<IPersistFile> file(persist);
    return file.Get()->Save(WideFromUtf8(fileName).c_str(), TRUE) == S_OK;
}

std::optional<std::string> TWin32Host::SpecialFolderPath(TForm* owner, int folder) {
    LPITEMIDLIST found = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(FormWindow(owner), folder, &found)) || !found) return std::nullopt;
    TOwnedTaskMemory<LPITEMIDLIST> list(found);
    wchar_t path[MAX_PATH] = {};
    // A folder of the shell's namespace alone has no path.
    if (!SHGetPathFromIDListW(list.Get(), path)) return std::nullopt;
    return Utf8FromWide(path, wcslen(path));
}
