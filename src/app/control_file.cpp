// Reading the lines of the control file.
#include "app/control_file.h"

#include <algorithm>
#include <utility>

#include "platform/files.h"

namespace {

// Turns the stored lines of the control list into the values an installation uses: drive,
// destination folder, message, shortcut fields and program to start. The functions keep no state;
// each picks its lines by index, with a missing list or line reading as empty, and decides whether
// blanks and the word "none" matter. Paths are made by plain joining, so the backslash between the
// destination and a file must come from the lines themselves.
struct TShortcutCode {
    const char* Code;
    TShortcutFolder Folder;
};

// In the order the shortcut files are written.
constexpr TShortcutCode kShortcutCodes[] = {
    {"SM", TShortcutFolder::StartMenu},
    {"SU", TShortcutFolder::Startup},
    {"SP", TShortcutFolder::Programs},
    {"DT", TShortcutFolder::Desktop},
};

// The cast keeps UTF-8 bytes from 128 up out of the blanks; as negative chars they would pass the
// test and be trimmed off.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Set and not switched off.
bool Wanted(const std::string& trimmed) { return !trimmed.empty() && trimmed != kNoneSentinel; }

}  // namespace

std::string TrimControl(const std::string& text) {
    const auto first = std::find_if_not(text.begin(), text.end(), IsBlank);
    // base() points one past the last character kept. In text of blanks alone, first is the end
    // and last the beginning, so the result is empty.
    const auto last = std::find_if_not(text.rbegin(), text.rend(), IsBlank).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string ControlLine(const TStringList* list, int index) {
    if (!list || index < 0 || index >= list->Count()) return {};
    return (*list)[index];
}

std::string ControlText(const TStringList* list, int index) { return ControlLine(list, index); }

char PreselectedDrive(const TStringList* list) {
    const std::string line = LowerAscii(TrimControl(ControlLine(list, kDriveLine)));
    return line.empty() ? 0 : line[0];
}

std::string DestinationFolder(char drive, const TStringList* list) {
    return std::string(1, drive) + ":\\" + TrimControl(ControlText(list, kFolderLine));
}

std::string MessageText(const TStringList* list) {
    if (!list || list->Count() <= kMessageLine) return {};
    const std::string text = TrimControl((*list)[kMessageLine]);
    return text == kNoneSentinel ? std::string() : text;
}

bool ShortcutsWanted(const TStringList* list) {
    if (!list || list->Count() <= kShortcutSwitchLine) return false;
    return TrimControl((*list)[kShortcutSwitchLine]) == "1" &&
           Wanted(TrimControl(ControlLine(list, kShortcutNameLine))) &&
           Wanted(TrimControl(ControlLine(list, kIconLine))) && Wanted(TrimControl(ControlLine(list, kTargetLine)));
}

std::vector<TShortcutFolder> ShortcutPlaces(const TStringList* list) {
    const std::string places = UpperAscii(ControlLine(list, kPlacesLine));
    std::vector<TShortcutFolder> folders;
    // The table sets the order, not the line: "DT SM" gives StartMenu, then Desktop, and a
    // repeated code still counts once.
    for (const TShortcutCode& code : kShortcutCodes)
        if (places.find(code.Code) != std::string::npos) folders.push_back(code.Folder);
    return folders;
}

std::string ShortcutTarget(const std::string& destination, const TStringList* list) {
    return destination + ControlText(list, kTargetLine);
}

std::string ShortcutWorkingDir(const std::string& destination, const TStringList* list) {
    return destination + FolderOf(ControlText(list, kTargetLine));
}

std::string ShortcutIconLocation(const std::string& destination, const TStringList* list) {
    return destination + ControlText(list, kIconLine);
}

std::string ProgramToStart(const std::string& destination, const TStringList* list) {
    const std::string program = TrimControl(ControlText(list, kProgramLine));
    // The test keeps a switched-off line from yielding the bare destination folder as a program.
    return Wanted(program) ? destination + program : std::string();
}
