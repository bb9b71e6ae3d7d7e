// The uninstaller's run: the start from the product's folder asks and hands
// over; the copy in the temporary folder removes and reports. What it may
// remove comes from ParseInstallLog, which accepts nothing outside the
// product's folder and the shortcut folders.
#include "app/uninstaller.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/bare_program.h"
#include "app/control_file.h"
#include "app/product_ownership.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/toolkit/shortcut_link.h"
#include "platform/toolkit/toolkit_host.h"

namespace {

constexpr const char* kCaption = "Uninstall";
constexpr const char* kCopyFolderPrefix = "uninstall-";
constexpr const char* kCopyName = "uninstall.exe";
// How long the copy waits for the first start to end and free uninstall.exe.
constexpr int kWaitSteps = 100;
constexpr int kWaitStepMs = 100;

// The log's text, or nothing when the folder holds no readable log.
std::optional<std::string> ReadLog(const std::string& folder) {
    if (!FileExists(folder + kInstallLogName)) return std::nullopt;
    try {
        TMemoryStream log;
        log.LoadFromFile(folder + kInstallLogName);
        return log.AsString();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

int ReportNoLog(TApplication& application, const std::string& folder) {
    application.ShowError("There is nothing to remove: " + folder + " holds no " + kInstallLogName + ".");
    return kExitRefused;
}

std::optional<std::string> Registration(const TParsedLog& log) {
    for (const TLogEntry& entry : log.Entries)
        if (entry.Kind == TLogEntryKind::Registration) return entry.Path;
    return std::nullopt;
}

// The name the user knows the product by: its entry's, else its folder.
std::string ProductName(TApplication& application, const TParsedLog& log, const std::string& folder) {
    const std::optional<std::string> key = Registration(log);
    if (key)
        if (auto name = application.Host().UninstallEntryText(*key, "DisplayName"); name && !name->empty())
            return *name;
    return folder;
}

std::vector<std::string> ShortcutFolders(TApplication& application) {
    std::vector<std::string> folders;
    for (int folder : {kFolderStartMenu, kFolderStartup, kFolderPrograms, kFolderDesktopDirectory})
        if (auto path = application.Host().SpecialFolderPath(nullptr, folder)) folders.push_back(*path);
    return folders;
}

int RemoveProduct(TApplication& application, const std::string& folder, bool keepSelf);

// The first start: asks, then starts a copy of this program in the
// temporary folder with the product's folder, and ends. Unattended, nobody
// looks at the copy's outcome, and a deployment tool reads this program's
// exit code once it ends: this start removes the product itself, all but
// its own file and the log, and leaves those and the folder to the copy.
int AskAndHandOver(TApplication& application, bool unattended) {
    const std::string folder = WithBackslash(FolderOf(application.ExeName()));
    const std::optional<std::string> text = ReadLog(folder);
    if (!text) return ReportNoLog(application, folder);
    const TParsedLog log = ParseInstallLog(*text, ShortcutFolders(application));
    const std::string name = ProductName(application, log, folder);
    if (application.MessageBox(nullptr, "Remove " + name + " from " + folder + "?", kCaption,
                               mbYesNo | mbIconQuestion) != idYes)
        return kExitRefused;
    const int removal = unattended ? RemoveProduct(application, folder, true) : kExitDone;

    std::vector<uint8_t> program;
    try {
        TFileStream exe(application.ExeName(), fmOpenRead | fmShareDenyNone);
        program = BareProgramImage(exe);
    } catch (const std::exception& error) {
        application.ShowError(error.what());
        return unattended ? kExitFailed : kExitRefused;
    }
    // In a new folder of its own below the temporary folder, named so that no
    // one can make it first: DLLs someone placed in the temporary folder
    // itself are not beside the copy.
    const std::string temporary = TemporaryFolder();
    const std::string own = CreateOwnFolder(temporary, kCopyFolderPrefix);
    if (!own.empty()) {
        const std::string copy = own + kCopyName;
        try {
            TFileStream out(copy, fmCreate);
            out.WriteBuffer(program.data(), static_cast<int32_t>(program.size()));
        } catch (const std::exception&) {
            application.ShowError("The uninstaller could not write its copy in " + own + ".");
            return unattended ? kExitFailed : kExitRefused;
        }
        // Quoted without the trailing backslash, which would escape the quote.
        const std::string parameters = std::string(kUninstallSwitch) + (unattended ? " /S" : "") + " \"" +
                                       folder.substr(0, folder.size() - 1) + "\"";
        if (application.Host().ShellOpen(nullptr, copy, parameters, own, swShow) > 32) return removal;
    }
    application.ShowError("The uninstaller could not start its copy in " + temporary + ".");
    return unattended ? kExitFailed : kExitRefused;
}

// Removes the file, read-only or not; true when it is gone.
bool RemoveListedFile(const std::string& path) {
    if (!FileExists(path)) return true;
    const int32_t attributes = FileGetAttr(path);
    if (attributes != -1 && (attributes & faReadOnly)) FileSetAttr(path, attributes & ~faReadOnly);
    return RemoveFile(path);
}

// The copy: removes what the log lists in folder and reports. keepSelf: the
// unattended first start, which leaves its own file and the log to its copy.
int RemoveProduct(TApplication& application, const std::string& folder, bool keepSelf) {
    const std::optional<std::string> text = ReadLog(folder);
    if (!text) return ReportNoLog(application, folder);
    TParsedLog log = ParseInstallLog(*text, ShortcutFolders(application));
    const std::string name = ProductName(application, log, folder);

    // An entry is removed only when it names this folder: a log can't make
    // the uninstaller remove another product's entry. Compared while the
    // folder still exists, for the system to resolve both.
    const std::optional<std::string> key = Registration(log);
    const std::optional<std::string> location =
        key ? application.Host().UninstallEntryText(*key, "InstallLocation") : std::nullopt;
    const bool ownEntry = location && SameFolder(*location, folder);

    // The first start ends once this copy runs; until then its file is held.
    const std::string uninstaller = folder + kUninstallerName;
    for (int step = 0; !keepSelf && step < kWaitSteps && !RemoveListedFile(uninstaller); ++step)
        application.Host().Pause(kWaitStepMs);

    std::vector<std::string> kept;
    std::vector<std::string> linksLeft;
    // A link in the product's folder is removed itself, never what it
    // points to: what lies behind a linked folder is not the product's. A
    // link the system can't remove without reaching its target stays.
    auto removeLink = [&linksLeft](const std::string& path) {
        if (!RemoveLink(path)) linksLeft.push_back(path);
    };
    auto remove = [&](const std::string& path) {
        if (IsLink(path)) removeLink(path);
        else if (!RemoveListedFile(path)) kept.push_back(path);
    };
    auto behindLink = [&](const std::string& path) {
        const std::string link = FirstLinkOnTheWay(folder, path);
        if (link.empty() || link == path) return false;
        log.Refused.push_back(path.substr(folder.size()) + " (behind the link " + link + ")");
        return true;
    };
    for (const TLogEntry& entry : log.Entries)
        if (entry.Kind == TLogEntryKind::File && !(keepSelf && folder + entry.Path == uninstaller) &&
            !behindLink(folder + entry.Path))
            remove(folder + entry.Path);
    // An installation that never ended kept the files it replaced aside:
    // they go back in their places. A copy that was never made leaves the
    // file as it is.
    for (const TLogEntry& entry : log.Entries) {
        if (entry.Kind != TLogEntryKind::Kept || !FileExists(folder + entry.Aside)) continue;
        if (!RemoveListedFile(folder + entry.Path) || !RenameFile(folder + entry.Aside, folder + entry.Path))
            kept.push_back(folder + entry.Path);
    }
    if (!keepSelf) {
        remove(uninstaller);
        remove(folder + kInstallLogName);
    }
    // The log lists a folder before the folders inside it; a folder that
    // still holds something (a file the user added) stays.
    for (auto entry = log.Entries.rbegin(); entry != log.Entries.rend(); ++entry) {
        if (entry->Kind != TLogEntryKind::Folder || behindLink(folder + entry->Path)) continue;
        if (IsLink(folder + entry->Path)) removeLink(folder + entry->Path);
        else RemoveFolder(folder + entry->Path);
    }
    for (const TLogEntry& entry : log.Entries)
        if (entry.Kind == TLogEntryKind::Destination && FirstLinkOnTheWay(folder, folder).empty())
            RemoveFolder(folder);
    for (const TLogEntry& entry : log.Entries)
        if (entry.Kind == TLogEntryKind::Shortcut) remove(entry.Path);

    if (ownEntry)
        application.Host().RemoveUninstallEntry(*key);
    else if (location)
        log.Refused.push_back("registered " + *key);

    std::string report = name + " has been removed.";
    if (!kept.empty()) {
        report += "\n\nThese could not be removed (in use?):";
        for (const std::string& path : kept) report += "\n" + path;
    }
    if (!linksLeft.empty()) {
        report += "\n\nThese links to other places could not be removed by themselves and were left as they are:";
        for (const std::string& path : linksLeft) report += "\n" + path;
    }
    if (!log.Refused.empty()) {
        report += "\n\nThese lines of " + std::string(kInstallLogName) +
                  " point outside the product's places and were not followed:";
        for (const std::string& line : log.Refused) report += "\n" + line;
    }
    const bool clean = kept.empty() && linksLeft.empty() && log.Refused.empty();
    application.MessageBox(nullptr, report, kCaption, mbOK | (clean ? mbIconInformation : mbIconWarning));
    // This copy can't remove itself or its folder while it runs; the system
    // may do it at the next start (it refuses unless the user is an
    // administrator), and the temporary folder is the user's to clear
    // otherwise.
    if (!keepSelf) {
        RemoveFileAtRestart(application.ExeName());
        RemoveFileAtRestart(FolderOf(application.ExeName()));
    }
    return clean ? kExitDone : kExitFailed;
}

}  // namespace

TUninstallCommand ReadUninstallCommand(const std::string& commandLine) {
    const std::string line = TrimControl(commandLine);
    const std::string word = kUninstallSwitch;
    if (LowerAscii(line.substr(0, word.size())) != word) return {};
    std::string rest = line.substr(word.size());
    if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t') return {};
    rest = TrimControl(rest);
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
    return {true, rest.empty() ? std::string() : WithBackslash(rest)};
}

int RunUninstaller(TApplication& application, const TUninstallCommand& command, bool unattended) {
    if (!command.Given) return kExitRefused;
    if (command.Folder.empty()) return AskAndHandOver(application, unattended);
    return RemoveProduct(application, command.Folder, false);
}
