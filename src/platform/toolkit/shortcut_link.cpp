// The shortcut writer's properties and how they become a shell link: the
// hot key's and show command's raw fields, and the hand-over to the host.
#include "platform/toolkit/shortcut_link.h"

#include "platform/ascii_case.h"
#include "platform/toolkit/toolkit_host.h"

namespace {

constexpr uint16_t kBlank = 32;

struct TShowCmdMapping {
    TShowCmd Value;
    int32_t Raw;  // the shell's show command
};

// The raw value each choice is written as; reading maps back by the same
// table, anything else counting as normal.
constexpr TShowCmdMapping kShowCmds[] = {
    {scShowMaximized, 3},  // SW_SHOWMAXIMIZED
    {scShowMinimized, 7},  // SW_SHOWMINNOACTIVE
    {scShowNormal, 9},     // SW_RESTORE
};

}  // namespace

std::string TShortcutLink::HotKey() {
    if (hotKey_ == 0) hotKey_ = kBlank;
    return std::string(1, static_cast<char>(hotKey_));
}

void TShortcutLink::SetHotKey(const std::string& value) {
    const char key = UpperAscii(value.empty() ? ' ' : value[0]);
    const auto code = static_cast<uint16_t>(static_cast<unsigned char>(key));
    hotKey_ = code < kBlank ? kBlank : code;
}

TShowCmd TShortcutLink::ShowCmd() const {
    for (const TShowCmdMapping& mapping : kShowCmds)
        if (mapping.Raw == showCmd_) return mapping.Value;
    return scShowNormal;
}

void TShortcutLink::SetShowCmd(TShowCmd value) {
    for (const TShowCmdMapping& mapping : kShowCmds)
        if (mapping.Value == value) showCmd_ = mapping.Raw;
}

void TShortcutLink::WriteShortcut() {
    TShellLink link;
    link.Path = Target;
    link.WorkingDirectory = WorkingDir;
    link.Arguments = Arguments;
    link.Description = Description;
    link.ShowCmd = showCmd_;
    // A blank or a control character is no key; a key goes with Ctrl and Alt.
    if (hotKey_ > kBlank) link.HotKey = static_cast<uint16_t>(hotKey_ | (kHotKeyControl | kHotKeyAlt) << 8);
    link.IconLocation = IconLocation;
    link.IconIndex = IconNumber;
    if (!owner_.Application().Host().SaveShellLink(ShortcutFile, link)) throw EShortcutError();
}

void TShortcutLink::GetSpecialFolder(int folder, std::string& path) {
    auto found = owner_.Application().Host().SpecialFolderPath(&owner_, folder);
    if (!found) return;
    // A drive root keeps its backslash, as everywhere else.
    if (found->size() > 3 && found->back() == '\\') found->pop_back();
    path = *found;
}
