// The control file's lines are read through the installer's own readers
// (app/control_file.h), so the check cannot drift from what the installer
// does. A payload file lands at the destination folder, without its one
// trailing backslash, then "\" and its stored path; the paths the control
// lines give are compared with those, ignoring the case of ASCII letters as
// Windows does.
#include "control_check.h"

#include <set>

#include "app/control_file.h"
#include "app/control_paths.h"
#include "pack_error.h"

namespace {

// Any drive will do: the installer puts the same drive in front of both.
constexpr char kDrive = 'c';

// Lines are shown as a text editor counts them, from 1.
std::string LineName(int index) { return "control.dat line " + std::to_string(index + 1); }

bool Wanted(const std::string& line) {
    const std::string trimmed = TrimControl(line);
    return !trimmed.empty() && trimmed != kNoneSentinel;
}

}  // namespace

std::vector<std::string> CheckControlFile(const std::string& text, const std::vector<TPackEntry>& payload) {
    TStringList list;
    list.SetText(text);
    std::vector<std::string> warnings;

    if (TrimControl(ControlLine(&list, kFolderLine)).empty())
        throw EPackError(LineName(kFolderLine) +
                         " (the destination folder) is empty; the installer would stop with "
                         "\"No destination folder specified!\"");
    // The installer refuses these at the start of its run; the packer first.
    if (const std::string defect = ControlPathDefect(&list); !defect.empty()) throw EPackError(defect);
    const std::string destination = DestinationFolder(kDrive, &list);
    std::string root = destination;
    if (!root.empty() && root.back() == '\\') root.pop_back();
    std::set<std::string> installed;
    for (const TPackEntry& entry : payload) {
        if (entry.Folder) continue;
        std::string path = root + "\\" + entry.Name;
        for (char& c : path)
            if (c == '/') c = '\\';
        installed.insert(LowerAscii(path));
    }
    auto requireInstalled = [&](int index, const std::string& role, const std::string& path) {
        if (installed.count(LowerAscii(path)) == 0)
            throw EPackError(LineName(index) + " (" + role + ") names " + path +
                             ", which the payload does not install" +
                             (destination.back() != '\\' && ControlLine(&list, index).rfind('\\', 0) != 0
                                  ? " (line 3 does not end with a backslash, and this line does not begin with one)"
                                  : ""));
    };

    const std::string program = ProgramToStart(destination, &list);
    if (!program.empty()) requireInstalled(kProgramLine, "the program to start", program);

    const bool switchOn = TrimControl(ControlLine(&list, kShortcutSwitchLine)) == "1";
    const bool shortcutLinesSet =
        Wanted(ControlLine(&list, kIconLine)) || Wanted(ControlLine(&list, kTargetLine)) ||
        Wanted(ControlLine(&list, kShortcutNameLine));
    if (ShortcutsWanted(&list)) {
        requireInstalled(kIconLine, "the shortcut's icon", ShortcutIconLocation(destination, &list));
        requireInstalled(kTargetLine, "the shortcut's target", ShortcutTarget(destination, &list));
        if (ShortcutPlaces(&list).empty())
            warnings.push_back(LineName(kPlacesLine) +
                               " names none of SM, SU, SP and DT: no shortcut file will be written");
    } else if (switchOn) {
        warnings.push_back(LineName(kShortcutSwitchLine) +
                           " asks for shortcuts, but lines 4, 5 and 8 must each name something (not \"none\"): "
                           "no shortcut will be made");
    } else if (shortcutLinesSet) {
        warnings.push_back("the shortcut lines are set, but " + LineName(kShortcutSwitchLine) +
                           " is not \"1\": no shortcut will be made");
    }
    if (list.Count() > kShortcutSwitchLine + 1)
        warnings.push_back("control.dat has " + std::to_string(list.Count()) + " lines; the installer ignores those after line " +
                           std::to_string(kShortcutSwitchLine + 1));
    return warnings;
}
