// Telling this product's install log from another's.
#include "app/product_ownership.h"

#include <exception>
#include <optional>
#include <vector>

#include "app/build_settings.h"
#include "app/control_file.h"
#include "app/install_log.h"
#include "platform/ascii_case.h"
#include "platform/files.h"
#include "platform/stream.h"
#include "platform/toolkit/toolkit_host.h"

namespace {

// Works on the text alone, without asking the disk, and takes either slash as a separator.
// "C:\Apps\.\Tool\..\Demo\" gives {"c:", "apps", "demo"}; an empty path gives an empty list.
std::vector<std::string> ResolvedParts(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // The first part, normally the drive, is never dropped, so "C:\..\Apps" still gives
            // {"c:", "apps"}.
            if (parts.size() > 1) parts.pop_back();
            continue;
        }
        parts.push_back(LowerAscii(part));
    }
    return parts;
}

}  // namespace

// RegisterProduct stores this result as DisplayName, the value ForeignLogDefect later compares, so
// a changed rule here makes an earlier installation look like another product's.
std::string ProductDisplayName(const TStringList* control) {
    std::string name = TrimControl(ControlText(control, kProductNameLine));
    return name.empty() ? SiteName() : name;
}

bool SameFolder(const std::string& a, const std::string& b) {
    // Through the system where both exist: another drive letter or a link
    // reaches the same folder under another name.
    const std::string resolvedA = ResolvedPath(a), resolvedB = ResolvedPath(b);
    if (!resolvedA.empty() && !resolvedB.empty()) return ResolvedParts(resolvedA) == ResolvedParts(resolvedB);
    return ResolvedParts(a) == ResolvedParts(b);
}

std::string ForeignLogDefect(TApplication& application, const std::string& destination,
                             const std::string& productName) {
    const std::string logPath = WithBackslash(destination) + kInstallLogName;
    if (!FileExists(logPath)) return {};
    std::string text;
    try {
        TMemoryStream log;
        log.LoadFromFile(logPath);
        text = log.AsString();
    } catch (const std::exception&) {
    }
    std::optional<std::string> owner;
    // No shortcut folders are passed, since only the registration entries matter here.
    for (const TLogEntry& entry : ParseInstallLog(text, {}).Entries) {
        if (entry.Kind != TLogEntryKind::Registration) continue;
        const auto name = application.Host().UninstallEntryText(entry.Path, "DisplayName");
        const auto location = application.Host().UninstallEntryText(entry.Path, "InstallLocation");
        // An entry that is gone, lacks either value or names another folder claims nothing; of
        // several that match, the last one wins.
        if (name && location && SameFolder(*location, destination)) owner = *name;
    }
    // Without an owner the log blocks nothing. The names must match exactly, case included: "Demo"
    // is refused over "demo".
    if (!owner || *owner == productName) return {};
    return "Cannot install into " + destination + ": it holds the " + kInstallLogName + " of another product, " +
           *owner + ". Choose another folder, or remove that product first.";
}
