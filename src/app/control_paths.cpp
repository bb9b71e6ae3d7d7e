// Confining the control lines that name paths.
#include "app/control_paths.h"

#include <string_view>
#include <utility>
#include <vector>

#include "app/control_file.h"
#include "platform/ascii_case.h"

namespace {

// Characters no Windows file name may hold, besides those below 32.
constexpr std::string_view kForbiddenInNames = "\\/:*?\"<>|";
// Names Windows takes for devices, whatever extension follows.
constexpr const char* kDeviceNames[] = {"con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4",
                                        "com5", "com6", "com7", "com8", "com9", "lpt1", "lpt2", "lpt3",
                                        "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9", "conin$", "conout$"};

size_t CharacterCount(const std::string& text) {
    size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

bool EndsInDotOrBlank(const std::string& part) {
    return !part.empty() && (part.back() == '.' || part.back() == ' ');
}

// The parts of a path, "." and ".." resolved, each as Windows reads it:
// without the dots and blanks it cuts off a part's end. False when the path
// climbs above its first part (the drive), or holds a part of dots and
// blanks alone other than "." and "..", which would be read one way here and
// perhaps another by the system.
bool ResolvedParts(const std::string& path, std::vector<std::string>& parts) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.size() <= 1) return false;
            parts.pop_back();
            continue;
        }
        while (EndsInDotOrBlank(part)) part.pop_back();
        if (part.empty()) return false;
        parts.push_back(LowerAscii(part));
    }
    return true;
}

std::string LineName(int index) { return "control.dat line " + std::to_string(index + 1); }

}  // namespace

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || CharacterCount(name) > kMaxShortcutName) return false;
    if (name == "." || name == "..") return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 32 || kForbiddenInNames.find(c) != std::string_view::npos) return false;
    // "CON.txt" and "con .lnk" open the device too.
    std::string stem = LowerAscii(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (const char* device : kDeviceNames)
        if (stem == device) return false;
    return true;
}

bool StaysInside(const std::string& folder, const std::string& relative) {
    if (relative.find(':') != std::string::npos) return false;
    std::vector<std::string> inside;
    std::vector<std::string> whole;
    if (!ResolvedParts(folder, inside) || !ResolvedParts(folder + relative, whole)) return false;
    if (whole.size() <= inside.size()) return false;
    for (size_t i = 0; i < inside.size(); ++i)
        if (whole[i] != inside[i]) return false;
    return true;
}

std::string ControlPathDefect(const TStringList* list) {
    // Any drive will do: the same one stands in front of the folder and of
    // what is appended to it.
    const std::string destination = DestinationFolder('c', list);
    auto confined = [&](int index, const char* role, const std::string& relative) -> std::string {
        if (StaysInside(destination, relative)) return {};
        const bool joined = destination.back() != '\\' && relative.find_first_of("\\/") != 0;
        return LineName(index) + " (" + role + ") names " + relative +
               ", which is not a file inside the destination folder " + destination +
               (joined ? " (" + LineName(kFolderLine) + " does not end with a backslash, and this line does not "
                                                        "begin with one)"
                       : std::string());
    };
    if (ShortcutsWanted(list)) {
        const std::string name = ControlText(list, kShortcutNameLine);
        if (!IsPlainFileName(name))
            return LineName(kShortcutNameLine) + " (the shortcut's name) \"" + name +
                   "\" is not a plain file name: no folder, no character \\ / : * ? \" < > |, no device name "
                   "such as CON, at most " + std::to_string(kMaxShortcutName) + " characters";
        for (const auto& [index, role] : {std::pair{kIconLine, "the shortcut's icon"},
                                          std::pair{kTargetLine, "the shortcut's target"}})
            if (std::string defect = confined(index, role, ControlText(list, index)); !defect.empty())
                return defect;
    }
    const std::string program = TrimControl(ControlText(list, kProgramLine));
    if (!program.empty() && program != kNoneSentinel) return confined(kProgramLine, "the program to start", program);
    return {};
}
