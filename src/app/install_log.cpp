// Noting what the run creates and reading it back for the uninstaller. The
// reading is the guard: nothing it accepts lies outside the destination
// folder or the shortcut folders, whatever the file says.
#include "app/install_log.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>

#include "app/control_file.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/stream.h"
#include "platform/toolkit/toolkit_host.h"

namespace {

constexpr const char* kDestinationKind = "destination";
constexpr const char* kFolderKind = "folder ";
constexpr const char* kFileKind = "file ";
constexpr const char* kShortcutKind = "shortcut ";
constexpr const char* kRegistrationKind = "registered ";
constexpr const char* kKeptKind = "kept ";
// Between the two names of a kept line: a character no file name holds.
constexpr char kKeptSeparator = '|';
constexpr const char* kAsideSuffix = ".~kept";
// A file noted that has not landed in this run (or came from an earlier log).
constexpr uint64_t kNotLanded = UINT64_MAX;

bool StartsWith(const std::string& text, const std::string& start) {
    return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

// The folder must come with its final backslash, or "c:\app" would also match "c:\apples\x". The
// folder itself is not below itself, hence the strict comparison of sizes.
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
        // For the last part end is npos, and substr then runs to the end of the text, so that part
        // is checked too. "data\" fails on its empty last part, as "a\..\b" does on "..".
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// Removes the file, read-only or not; true when it is gone.
bool RemoveAnyFile(const std::string& path) {
    const int32_t attributes = FileGetAttr(path);
    // A file that isn't there counts as removed, so a file noted but never written is no failure
    // in RollBack.
    if (attributes == -1) return true;
    if (attributes & faReadOnly) FileSetAttr(path, static_cast<uint32_t>(attributes) & ~faReadOnly);
    return RemoveFile(path);
}

}  // namespace

TInstallLog::TInstallLog() = default;
TInstallLog::~TInstallLog() = default;

void TInstallLog::Begin(const std::string& destination) {
    open_.reset();
    destination_ = WithBackslash(destination);
    destinationCreated_ = !DirectoryExists(destination_);
    files_.clear();
    landedBytes_.clear();
    folders_.clear();
    noted_.clear();
    seenFolders_.clear();
    runFiles_.clear();
    runFolders_.clear();
    kept_.clear();
    shortcuts_.clear();
    registration_.clear();
    registeredBefore_ = false;
    earlierLog_.reset();
    // The folders above the destination that its creation will make too.
    createdAbove_.clear();
    for (std::string up = FolderOf(destination_.substr(0, destination_.size() - 1));
         !up.empty() && !DirectoryExists(up); up = FolderOf(up)) {
        createdAbove_.push_back(up);
        if (up.back() == '\\') break;  // a drive root
    }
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
    earlierLog_ = earlier.AsString();
    for (const TLogEntry& entry : ParseInstallLog(*earlierLog_, {}).Entries) {
        if (entry.Kind == TLogEntryKind::Destination) destinationCreated_ = true;
        if (entry.Kind == TLogEntryKind::Registration) registeredBefore_ = true;
        if (entry.Kind == TLogEntryKind::Folder && noted_.insert(entry.Path).second) {
            folders_.push_back(entry.Path);
            seenFolders_.insert(entry.Path);
        }
        if (entry.Kind == TLogEntryKind::File && noted_.insert(entry.Path).second) {
            files_.push_back(entry.Path);
            landedBytes_.push_back(kNotLanded);
        }
    }
}

// Writes what is known so far, earlier entries included, and keeps the stream open for Append.
// False when the file can't be created or written.
bool TInstallLog::Open() {
    open_.reset();
    const std::string text = Text();
    try {
        open_ = std::make_unique<TFileStream>(destination_ + kInstallLogName, fmCreate);
        open_->WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    } catch (const std::exception&) {
        open_.reset();
        return false;
    }
    return true;
}

void TInstallLog::Close() { open_.reset(); }

void TInstallLog::Append(const std::string& line) {
    if (!open_) return;
    const std::string text = line + "\r\n";
    try {
        open_->WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    } catch (const std::exception&) {
        // After one failed write the stream is given up and later lines are skipped, while the
        // lists in memory go on growing.
        open_.reset();
    }
}

// Gives the part below the destination in its own spelling, or empty for a path that is not below
// it or has an unacceptable part; callers take empty as nothing to record.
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
        // A folder looked at once is known: there before, or the run's.
        if (!seenFolders_.insert(part).second) continue;
        if (DirectoryExists(destination_ + part) || !noted_.insert(part).second) continue;
        folders_.push_back(part);
        runFolders_.push_back(part);
        Append(kFolderKind + part);
    }
    // Something there before (a file, or a folder in the way) is not the run's.
    if (folder || noted_.count(relative) || FileGetAttr(fullPath) != -1) return;
    noted_.insert(relative);
    files_.push_back(relative);
    landedBytes_.push_back(kNotLanded);
    runFiles_.push_back(relative);
    Append(kFileKind + relative);
}

void TInstallLog::NoteLanded(const std::string& fullPath, uint64_t bytes) {
    if (!files_.empty() && !runFiles_.empty() && files_.back() == runFiles_.back() &&
        files_.back() == Relative(fullPath))
        landedBytes_.back() = bytes;
}

// Moves an existing file out of the way under a free name, so RollBack can put it back. NoteFile
// must come first for the same path: after the rename the name is free, and the file would be
// noted as new. A path outside the destination is left alone and reported as true; osError is set
// only on failure.
bool TInstallLog::KeepAside(const std::string& fullPath, int& osError) {
    const std::string relative = Relative(fullPath);
    if (relative.empty()) return true;
    std::string aside = relative + kAsideSuffix;
    // For "app.exe" the names tried are "app.exe.~kept", "app.exe.~kept2", "app.exe.~kept3" and so
    // on, so an older copy is not overwritten.
    for (unsigned n = 2; FileGetAttr(destination_ + aside) != -1; ++n)
        aside = relative + kAsideSuffix + std::to_string(n);
    // Noted before the rename: a log that names a copy not made yet leaves
    // the file where it is.
    Append(kKeptKind + relative + kKeptSeparator + aside);
    if (!RenameFile(fullPath, destination_ + aside)) {
        osError = GetLastOSError();
        return false;
    }
    // Entered only after the rename worked, so RollBack does not delete an original that was never
    // moved.
    kept_.push_back({relative, aside});
    return true;
}

void TInstallLog::DropKeptCopies() {
    std::vector<TKept> kept;
    kept.swap(kept_);
    for (const TKept& copy : kept) RemoveAnyFile(destination_ + copy.Aside);
    // The log grew a line before each file the run made. Where every one of
    // them landed, it names no copy and it could be kept open, it holds what
    // a rewrite would, in the run's order; the run's files follow the
    // earlier run's in files_.
    const bool allLanded = std::all_of(landedBytes_.end() - static_cast<std::ptrdiff_t>(runFiles_.size()),
                                       landedBytes_.end(), [](uint64_t bytes) { return bytes != kNotLanded; });
    if (!kept.empty() || !open_ || !allLanded) Open();
}

// Undoes the run and returns the full paths of files it could not remove or restore; folders that
// stay are not reported. The log stream is closed first because the log itself is deleted or
// rewritten below, and files go before folders because a folder must be empty to be removed.
std::vector<std::string> TInstallLog::RollBack(TToolkitHost& host) {
    open_.reset();
    std::vector<std::string> left;
    for (auto file = runFiles_.rbegin(); file != runFiles_.rend(); ++file)
        if (!RemoveAnyFile(destination_ + *file)) left.push_back(destination_ + *file);
    // Backwards, so that a file kept twice ends as its oldest copy: "app.exe.~kept2" is put back
    // first and then replaced by "app.exe.~kept".
    for (auto copy = kept_.rbegin(); copy != kept_.rend(); ++copy) {
        const std::string original = destination_ + copy->Original;
        // Whatever the run put under the original name has to go before the rename can use it. If
        // either step fails, the original's path is reported.
        if (!RemoveAnyFile(original) || !RenameFile(destination_ + copy->Aside, original)) left.push_back(original);
    }
    kept_.clear();
    for (const std::string& shortcut : shortcuts_)
        if (!RemoveAnyFile(shortcut)) left.push_back(shortcut);
    // An entry named in the earlier log stays, as that installation is still there.
    if (!registration_.empty() && !registeredBefore_) host.RemoveUninstallEntry(registration_);
    const std::string log = destination_ + kInstallLogName;
    // The earlier log is written back byte for byte, so the earlier installation can still be
    // removed as before.
    if (earlierLog_) {
        try {
            TFileStream file(log, fmCreate);
            file.WriteBuffer(earlierLog_->data(), static_cast<int32_t>(earlierLog_->size()));
        } catch (const std::exception&) {
            left.push_back(log);
        }
    } else if (!RemoveAnyFile(log)) {
        left.push_back(log);
    }
    // Inner folders first; one that holds something else stays.
    for (auto folder = runFolders_.rbegin(); folder != runFolders_.rend(); ++folder)
        RemoveFolder(destination_ + *folder);
    // destinationCreated_ is also true when an earlier run made the folder, so the second test
    // keeps that run's folder from being removed here.
    if (destinationCreated_ && !earlierLog_) {
        RemoveFolder(destination_);
        for (const std::string& folder : createdAbove_) RemoveFolder(folder);
    }
    runFiles_.clear();
    runFolders_.clear();
    shortcuts_.clear();
    return left;
}

// Shortcuts are kept by full path, as they lie outside the destination; ParseInstallLog checks
// them against the shortcut folders instead.
void TInstallLog::NoteShortcut(const std::string& fullPath) {
    shortcuts_.push_back(fullPath);
    Append(kShortcutKind + fullPath);
}

void TInstallLog::NoteRegistration(const std::string& key) {
    registration_ = key;
    Append(kRegistrationKind + key);
}

std::string TInstallLog::Text() const {
    std::string text;
    if (destinationCreated_) text += std::string(kDestinationKind) + "\r\n";
    for (const std::string& folder : folders_)
        if (DirectoryExists(destination_ + folder)) text += kFolderKind + folder + "\r\n";
    for (size_t i = 0; i < files_.size(); ++i)
        if (landedBytes_[i] != kNotLanded || FileExists(destination_ + files_[i]))
            text += kFileKind + files_[i] + "\r\n";
    // Each was written, or the writer would have raised.
    for (const std::string& shortcut : shortcuts_) text += kShortcutKind + shortcut + "\r\n";
    if (!registration_.empty()) text += kRegistrationKind + registration_ + "\r\n";
    for (const TKept& copy : kept_) text += kKeptKind + copy.Original + kKeptSeparator + copy.Aside + "\r\n";
    return text;
}

uint64_t TInstallLog::InstalledBytes() const {
    uint64_t total = 0;
    for (size_t i = 0; i < files_.size(); ++i) {
        if (landedBytes_[i] != kNotLanded) {
            total += landedBytes_[i];
            continue;
        }
        const FileHandle handle = FileOpen(destination_ + files_[i], fmOpenRead | fmShareDenyNone);
        if (handle == InvalidFileHandle) continue;
        const int64_t size = FileSeek(handle, 0, 2);
        FileClose(handle);
        if (size > 0) total += static_cast<uint64_t>(size);
    }
    return total;
}

// Replaces the lines appended during the run with the state as it is now. The append stream is
// closed first, since both write the same file. Called after DropKeptCopies, it leaves no kept
// lines.
bool TInstallLog::Write() {
    open_.reset();
    const std::string text = Text();
    try {
        TFileStream file(destination_ + kInstallLogName, fmCreate);
        file.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Splits the text into lines and accepts only the known forms; a line that fails its checks goes
// whole into Refused, and reading goes on with the next. Shortcut lines need shortcutFolders, and
// with an empty list each of them is refused.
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

        // Carries no path, so the log can't name a destination of its own.
        if (line == kDestinationKind) {
            log.Entries.push_back({TLogEntryKind::Destination, {}, {}});
        } else if (StartsWith(line, kFolderKind) && SafeRelative(line.substr(7))) {
            log.Entries.push_back({TLogEntryKind::Folder, line.substr(7), {}});
        } else if (StartsWith(line, kFileKind) && SafeRelative(line.substr(5))) {
            log.Entries.push_back({TLogEntryKind::File, line.substr(5), {}});
        } else if (StartsWith(line, kKeptKind) && line.find(kKeptSeparator) != std::string::npos &&
                   SafeRelative(line.substr(5, line.find(kKeptSeparator) - 5)) &&
                   SafeRelative(line.substr(line.find(kKeptSeparator) + 1))) {
            // In "kept app.exe|app.exe.~kept" the separator is at 12, so the original is the 7
            // characters from 5 and the copy starts at 13.
            const size_t separator = line.find(kKeptSeparator);
            log.Entries.push_back(
                {TLogEntryKind::Kept, line.substr(5, separator - 5), line.substr(separator + 1)});
        } else if (StartsWith(line, kRegistrationKind) && line.size() > 11 &&
                   line.find('\\') == std::string::npos) {
            // A line without a name after the prefix, or with a backslash in it, ends in Refused.
            log.Entries.push_back({TLogEntryKind::Registration, line.substr(11), {}});
        } else if (StartsWith(line, kShortcutKind)) {
            const std::string path = line.substr(9);
            bool inPlace = false;
            for (const std::string& folder : shortcutFolders) {
                if (folder.empty() || !StartsWithFolder(path, WithBackslash(folder))) continue;
                const std::string name = path.substr(WithBackslash(folder).size());
                // The file must lie directly in one of the folders and have a name before ".lnk";
                // "Sub\x.lnk" and a bare ".lnk" are refused. One matching folder is enough.
                inPlace = inPlace || (SafeRelative(name) && name.find_first_of("\\/") == std::string::npos &&
                                      name.size() > 4 && LowerAscii(name.substr(name.size() - 4)) == ".lnk");
            }
            if (inPlace) log.Entries.push_back({TLogEntryKind::Shortcut, path, {}});
            else log.Refused.push_back(line);
        } else {
            log.Refused.push_back(line);
        }
    }
    return log;
}
