// TShortcutLink, the shortcut writer: a non-visual component of a form that
// writes one Windows shortcut file (.lnk) from its properties and tells where
// the user's desktop, Programs, Start menu and Startup folders are. The shell
// itself is the host's (toolkit_host.h): the Win32 host saves the link
// through the shell's link object, the headless host records what would be
// written. It is not for reading shortcuts back.
#pragma once

#include <cstdint>
#include <string>

#include "platform/exceptions.h"
#include "platform/toolkit/toolkit.h"

// The link could not be saved (a missing folder, no right to write there).
class EShortcutError : public Exception {
public:
    EShortcutError() : Exception("Unable to create .lnk file") {}
};

// The shell's link object could not be made or lacks an interface; carries
// the system's result code.
class EOleSysError : public Exception {
public:
    EOleSysError(const std::string& message, int32_t errorCode) : Exception(message), ErrorCode(errorCode) {}
    int32_t ErrorCode;
};

// The window state the shortcut starts its program in.
enum TShowCmd { scShowMaximized = 0, scShowMinimized = 1, scShowNormal = 2 };

// The shell's numbers of the user's special folders.
inline constexpr int kFolderPrograms = 2;
inline constexpr int kFolderStartup = 7;
inline constexpr int kFolderStartMenu = 11;
inline constexpr int kFolderDesktopDirectory = 16;  // the file-system folder behind the desktop

class TShortcutLink : public TObject {
public:
    explicit TShortcutLink(TForm& owner) : owner_(owner) {}

    // Published properties; every one starts empty or zero.
    std::string ShortcutFile;  // full path of the .lnk file to write
    std::string Target;        // the file the shortcut starts
    std::string WorkingDir;
    std::string Description;
    std::string Arguments;
    std::string IconLocation;  // the file holding the shortcut's icon
    uint16_t IconNumber = 0;   // index of the icon inside IconLocation

    // One character, the key that starts the shortcut with Ctrl and Alt; a
    // blank means none. Written: the first character, upper-cased, at least
    // a blank. Read: a code never written is taken as a blank from then on.
    std::string HotKey();
    void SetHotKey(const std::string& value);
    // Written as the shell's show command (maximised 3, minimised without
    // activation 7, restored 9); read back from it, any other value as
    // scShowNormal. A value outside the enumeration changes nothing.
    TShowCmd ShowCmd() const;
    void SetShowCmd(TShowCmd value);
    // The raw fields behind the two: 0 until written.
    uint16_t RawHotKey() const { return hotKey_; }
    int32_t RawShowCmd() const { return showCmd_; }

    // Writes ShortcutFile from the properties as they are now. Raises
    // EShortcutError when the file can't be saved, EOleSysError when the
    // shell's link object can't be made.
    void WriteShortcut();

    // Sets path to the special folder's path, without a trailing backslash;
    // leaves it as it was when the shell can't resolve the folder.
    void GetSpecialFolder(int folder, std::string& path);
    void GetDesktopFolder(std::string& path) { GetSpecialFolder(kFolderDesktopDirectory, path); }
    void GetProgramsFolder(std::string& path) { GetSpecialFolder(kFolderPrograms, path); }
    void GetStartMenuFolder(std::string& path) { GetSpecialFolder(kFolderStartMenu, path); }
    void GetStartupFolder(std::string& path) { GetSpecialFolder(kFolderStartup, path); }

private:
    TForm& owner_;
    uint16_t hotKey_ = 0;
    int32_t showCmd_ = 0;
};
