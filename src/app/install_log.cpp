// Noting what the run creates and reading it back for the uninstaller. The
// reading is the guard: nothing it accepts lies outside the destination
// folder or the shortcut folders, whatever the file says.
#include "app/install_log.h"

#include <algorithm>
#include <exception>

#include "app/control_file.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/stream.h"

namespace {

constexpr const char* kDestinationKind = "destination";
constexpr const char* kFolderKind = "folder ";
constexpr const char* kFileKind = "file ";
constexpr const char* kShortcutKind = "shortcut ";
constexpr const char* kRegistrationKind = "registered ";

bool StartsWith(const std::string& text, const std::string& start) {
    return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

bool StartsWithFolder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && LowerAscii(path.substr(0, folder.size())) == LowerAscii(folder);
}

// A path below a folder: not empty, not rooted, no drive, and no part that
// is empty, "." or "..".
bool SafeRelative(const std::string& path) {
    if (path.empty() || path.find(':') != std::string::npos) return false;
    size_t start = 0;
    while (true) {
        const size_t end = path.find_first_of("\\/", start);
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

}  // namespace

void TInstallLog::Begin(const std::string& destination) {
    destination_ = WithBackslash(destination);
    destinationCreated_ = !DirectoryExists(destination_);
    files_.clear();
    folders_.clear();
    shortcuts_.clear();
    registration_.clear();
    // A run of ours installed here before: what it made is still the
    // product's, though it exists now, and goes with it. Its shortcuts and
    // entry are written anew by this run.
    if (!FileExists(destination_ + kInstallLogName)) return;
    TMemoryStream earlier;
    try {
        earlier.LoadFromFile(destination_ + kInstallLogName);
    } catch (const std::exception&) {
        return;
    }
    for (const TLogEntry& entry : ParseInstallLog(earlier.AsString(), {}).Entries) {
        if (entry.Kind == TLogEntryKind::Destination) destinationCreated_ = true;
        if (entry.Kind == TLogEntryKind::Folder) folders_.push_back(entry.Path);
        if (entry.Kind == TLogEntryKind::File) files_.push_back(entry.Path);
    }
}

std::string TInstallLog::Relative(const std::string& fullPath) const {
    if (destination_.empty() || !StartsWithFolder(fullPath, destination_)) return {};
    const std::string relative = fullPath.substr(destination_.size());
    return SafeRelative(relative) ? relative : std::string();
}

void TInstallLog::NoteFile(const std::string& fullPath) {
    // A folder ends with a backslash; the folders on the way are noted, and
    // then the folder itself or the file.
    const bool folder = !fullPath.empty() && fullPath.back() == '\\';
    const std::string relative = Relative(folder ? fullPath.substr(0, fullPath.size() - 1) : fullPath);
    if (relative.empty()) return;
    const std::string walk = folder ? relative + '\\' : relative;
    for (size_t end = walk.find('\\'); end != std::string::npos; end = walk.find('\\', end + 1)) {
        const std::string part = walk.substr(0, end);
        if (std::find(folders_.begin(), folders_.end(), part) != folders_.end()) continue;
        if (!DirectoryExists(destination_ + part)) folders_.push_back(part);
    }
    if (!folder && !FileExists(fullPath) && std::find(files_.begin(), files_.end(), relative) == files_.end())
        files_.push_back(relative);
}

void TInstallLog::NoteShortcut(const std::string& fullPath) { shortcuts_.push_back(fullPath); }

std::string TInstallLog::Text() const {
    std::string text;
    if (destinationCreated_) text += std::string(kDestinationKind) + "\r\n";
    for (const std::string& folder : folders_)
        if (DirectoryExists(destination_ + folder)) text += kFolderKind + folder + "\r\n";
    for (const std::string& file : files_)
        if (FileExists(destination_ + file)) text += kFileKind + file + "\r\n";
    // Each was written, or the writer would have raised.
    for (const std::string& shortcut : shortcuts_) text += kShortcutKind + shortcut + "\r\n";
    if (!registration_.empty()) text += kRegistrationKind + registration_ + "\r\n";
    return text;
}

uint64_t TInstallLog::InstalledBytes() const {
    uint64_t total = 0;
    for (const std::string& file : files_) {
        const FileHandle handle = FileOpen(destination_ + file, fmOpenRead | fmShareDenyNone);
        if (handle == InvalidFileHandle) continue;
        const int64_t size = FileSeek(handle, 0, 2);
        FileClose(handle);
        if (size > 0) total += static_cast<uint64_t>(size);
    }
    return total;
}

bool TInstallLog::Write() const {
    const std::string text = Text();
    try {
        TFileStream file(destination_ + kInstallLogName, fmCreate);
        file.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

TParsedLog ParseInstallLog(const std::string& text, const std::vector<std::string>& shortcutFolders) {
    TParsedLog log;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;

        if (line == kDestinationKind) {
            log.Entries.push_back({TLogEntryKind::Destination, {}});
        } else if (StartsWith(line, kFolderKind) && SafeRelative(line.substr(7))) {
            log.Entries.push_back({TLogEntryKind::Folder, line.substr(7)});
        } else if (StartsWith(line, kFileKind) && SafeRelative(line.substr(5))) {
            log.Entries.push_back({TLogEntryKind::File, line.substr(5)});
        } else if (StartsWith(line, kRegistrationKind) && line.size() > 11 &&
                   line.find('\\') == std::string::npos) {
            log.Entries.push_back({TLogEntryKind::Registration, line.substr(11)});
        } else if (StartsWith(line, kShortcutKind)) {
            const std::string path = line.substr(9);
            bool inPlace = false;
            for (const std::string& folder : shortcutFolders) {
                if (folder.empty() || !StartsWithFolder(path, WithBackslash(folder))) continue;
                const std::string name = path.substr(WithBackslash(folder).size());
                inPlace = inPlace || (SafeRelative(name) && name.find_first_of("\\/") == std::string::npos &&
                                      name.size() > 4 && LowerAscii(name.substr(name.size() - 4)) == ".lnk");
            }
            if (inPlace) log.Entries.push_back({TLogEntryKind::Shortcut, path});
            else log.Refused.push_back(line);
        } else {
            log.Refused.push_back(line);
        }
    }
    return log;
}
