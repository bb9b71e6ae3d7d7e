// The install log, uninstall.log in the destination folder: what one
// installation run created, so that the uninstaller removes exactly that.
// One entry per line, UTF-8, lines ending in CR LF:
//
//   destination            the destination folder itself did not exist before
//   folder docs\old        a folder below the destination the run created
//   file docs\old\a.txt    a file below the destination the run created
//   shortcut C:\...\Sample.lnk   a shortcut file the run wrote
//   registered NAME        the key of the product's entry in the user's list
//                          of installed programs
//
// Paths of folders and files are relative to the destination folder; files
// and folders that existed before the run are not listed, since they are the
// user's, unless an earlier run of ours made them and its log says so. A shortcut is a full path, accepted on reading only in one of the
// shortcut folders the reader is given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kInstallLogName = "uninstall.log";

// What the run created, noted as it goes.
class TInstallLog {
public:
    // Before the destination folder is created. The folders and files an
    // earlier run's log there lists are taken over.
    void Begin(const std::string& destination);
    // Before the extractor writes a file to fullPath, or makes a folder
    // (fullPath ending with a backslash): it and the folders on its way that
    // do not exist yet are the run's.
    void NoteFile(const std::string& fullPath);
    void NoteShortcut(const std::string& fullPath);
    void NoteRegistration(const std::string& key) { registration_ = key; }
    // The bytes of the files noted that exist now.
    uint64_t InstalledBytes() const;
    // The log's text: the files noted that exist now (the extractor passes
    // over a member it can't write) and the folders, then the shortcuts.
    std::string Text() const;
    // Writes the log into the destination folder; false when it can't.
    bool Write() const;

private:
    // Relative to the destination; empty when the path lies elsewhere.
    std::string Relative(const std::string& fullPath) const;

    std::string destination_;  // with a trailing backslash
    bool destinationCreated_ = false;
    std::vector<std::string> files_;
    std::vector<std::string> folders_;
    std::vector<std::string> shortcuts_;
    std::string registration_;
};

enum class TLogEntryKind { Destination, Folder, File, Shortcut, Registration };

struct TLogEntry {
    TLogEntryKind Kind;
    std::string Path;  // relative for folders and files, full for shortcuts, the key's name
};

// The entries of a log's text, and the lines refused: an unknown kind, a
// path that is empty, rooted, carries a drive or a ".." or "." part, a
// shortcut outside every one of shortcutFolders or not named *.lnk, or a key
// name that is empty or holds a backslash.
struct TParsedLog {
    std::vector<TLogEntry> Entries;
    std::vector<std::string> Refused;
};
TParsedLog ParseInstallLog(const std::string& text, const std::vector<std::string>& shortcutFolders);
