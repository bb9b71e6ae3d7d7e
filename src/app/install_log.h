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
//   kept docs\a.txt|docs\a.txt.~kept
//                          a file the running installation replaces, renamed
//                          aside until the run ends; only a run that did not
//                          end leaves this line, and the uninstaller puts the
//                          file back
//
// While a run extracts, the log on disk grows line by line: each entry is
// written before the file it names is created, so that a run killed half-way
// can still be removed by the uninstaller.
//
// Paths of folders and files are relative to the destination folder; files
// and folders that existed before the run are not listed, since they are the
// user's, unless an earlier run of ours made them and its log says so. A shortcut is a full path, accepted on reading only in one of the
// shortcut folders the reader is given.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class TFileStream;
class TToolkitHost;

inline constexpr const char* kInstallLogName = "uninstall.log";

// What the run created, noted as it goes.
class TInstallLog {
public:
    TInstallLog();
    ~TInstallLog();
    TInstallLog(const TInstallLog&) = delete;
    TInstallLog& operator=(const TInstallLog&) = delete;

    // Before the destination folder is created. The folders and files an
    // earlier run's log there lists are taken over.
    void Begin(const std::string& destination);
    // Once the destination folder exists: writes the log as it stands and
    // keeps it open, so that every later note reaches the file at once.
    // False when the log can't be written.
    bool Open();
    // Before the extractor writes a file to fullPath, or makes a folder
    // (fullPath ending with a backslash): it and the folders on its way that
    // do not exist yet are the run's. Constant work per path already seen.
    void NoteFile(const std::string& fullPath);
    // The file noted last landed whole, with this many bytes: the log then
    // knows that it exists and its size without asking the system again,
    // which for 200,000 files would hold the window for seconds at the end.
    void NoteLanded(const std::string& fullPath, uint64_t bytes);
    // Before the run replaces the existing file fullPath: renames it aside in
    // its own folder, keeping its bytes, time stamp and attributes, and notes
    // both names. False, with the system's code in osError, when it can't be
    // renamed; the file is then as it was.
    bool KeepAside(const std::string& fullPath, int& osError);
    void NoteShortcut(const std::string& fullPath);
    void NoteRegistration(const std::string& key);
    // The run succeeded: the copies kept aside are removed and no longer
    // listed (the log is written whole again where it named any), and the
    // log stays open for the shortcuts and the product's entry.
    void DropKeptCopies();
    // The run is abandoned: removes what it created (files, the folders it
    // made, shortcuts, its entry, the log or the earlier log's text back),
    // and puts every file kept aside back in its place. Returns the paths it
    // could not remove or put back.
    std::vector<std::string> RollBack(TToolkitHost& host);
    // The bytes of the files noted that exist now.
    uint64_t InstalledBytes() const;
    // The log's text: the files noted that exist now (the extractor passes
    // over a member it can't write) and the folders, then the shortcuts.
    std::string Text() const;
    // Writes the log into the destination folder; false when it can't.
    bool Write();
    // Closes the log that Open left open.
    void Close();

private:
    // A file of the destination renamed aside, both relative.
    struct TKept {
        std::string Original;
        std::string Aside;
    };
    // Relative to the destination; empty when the path lies elsewhere.
    std::string Relative(const std::string& fullPath) const;
    // Adds a line to the open log; the log is closed when it can't be.
    void Append(const std::string& line);

    std::string destination_;  // with a trailing backslash
    bool destinationCreated_ = false;
    std::vector<std::string> files_;
    std::vector<uint64_t> landedBytes_;            // beside files_: a landed file's bytes, or kNotLanded
    std::vector<std::string> folders_;
    std::unordered_set<std::string> noted_;        // files_ and folders_
    std::unordered_set<std::string> seenFolders_;  // folders looked at: noted, or there before
    std::vector<std::string> runFiles_;            // created by this run, in order
    std::vector<std::string> runFolders_;
    std::vector<TKept> kept_;
    std::vector<std::string> shortcuts_;
    std::string registration_;
    bool registeredBefore_ = false;
    std::optional<std::string> earlierLog_;  // the text of the log found by Begin
    std::vector<std::string> createdAbove_;  // missing folders above the destination, innermost first
    std::unique_ptr<TFileStream> open_;
};

enum class TLogEntryKind { Destination, Folder, File, Shortcut, Registration, Kept };

struct TLogEntry {
    TLogEntryKind Kind;
    std::string Path;   // relative for folders and files, full for shortcuts, the key's name
    std::string Aside;  // Kept: where the file was renamed to, relative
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
