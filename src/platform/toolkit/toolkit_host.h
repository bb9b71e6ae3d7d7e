// What a host gives the portable toolkit of toolkit.h: native peers for the
// controls, the message loop, dialogs, the shell's "open" and shortcut files,
// pictures, resources and the drive list. The Win32 build implements it with real
// windows; the headless host (headless/headless_toolkit.h) keeps no windows
// and records what was asked of it, for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/toolkit.h"

class TBatchUI;

// What one shortcut file holds, as the shell's link object takes it.
struct TShellLink {
    std::string Path;  // the file the shortcut starts
    std::string WorkingDirectory;
    std::string Arguments;
    std::string Description;
    int32_t ShowCmd = 0;      // the shell's show command, handed on as it is
    uint16_t HotKey = 0;      // key code in the low byte, modifier flags in the high one; 0: none
    std::string IconLocation;
    int IconIndex = 0;
    bool operator==(const TShellLink&) const = default;
};

// One value of a registry key: a string, or a number when Number is set.
struct TRegistryValue {
    std::string Name;
    std::string Text;
    std::optional<uint32_t> Number;
    bool operator==(const TRegistryValue&) const = default;
};

// Modifier flags of a shortcut's hot key, as the shell numbers them.
inline constexpr uint16_t kHotKeyControl = 0x02;
inline constexpr uint16_t kHotKeyAlt = 0x04;

// The native side of one control or form. The peer keeps a reference to its
// control and reads the control's state whenever it is told of a change.
// User input goes the other way, through the control's user actions
// (TControl::Click, TScrollBar::Scroll, TDriveComboBox::Select, TForm::Close,
// TForm::Minimize).
class TControlPeer {
public:
    virtual ~TControlPeer() = default;
    virtual void Changed(TChange what) = 0;
};

// The peer of a TMemo: it wraps the text, so it knows the displayed lines
// and where the view stands. A peer whose view moves by the user's input on
// it calls TMemo::ViewMoved.
class TMemoPeer : public TControlPeer {
public:
    // The number of lines shown after word wrap, a last empty line not counted.
    virtual int DisplayedLineCount() = 0;
    // How many whole lines the view shows at once.
    virtual int VisibleLineCount() = 0;
    virtual int TopLine() = 0;
    // Moves the view so that the line (already held to the range) is its first.
    virtual void ScrollTo(int line) = 0;
};

// The peer of a TMediaPlayer. Each command raises EMCIDeviceError when the
// device refuses it; Close with nothing open does nothing, so a player can
// always be closed before a new file is opened.
class TMediaPlayerPeer : public TControlPeer {
public:
    virtual void Open(const std::string& fileName) = 0;
    virtual void Play() = 0;  // returns at once
    virtual void Stop() = 0;
    virtual void Close() = 0;
};

class TToolkitHost {
public:
    virtual ~TToolkitHost() = default;

    // A peer for the control, or none when the host needs none for it. A
    // TMemo's peer must be a TMemoPeer, a TMediaPlayer's a TMediaPlayerPeer.
    virtual std::unique_ptr<TControlPeer> CreatePeer(TControl& control) = 0;
    virtual std::unique_ptr<TControlPeer> CreateFormPeer(TForm& form) = 0;

    // The running program's full path.
    virtual std::string ExeName() = 0;
    // The display's resolution in pixels per inch; forms are designed at 96.
    // Every host answers it: one that stands in front of another asks that one.
    virtual int PixelsPerInch() = 0;
    // Shows the main form and processes messages until PostQuit; returns at
    // once when a quit is already posted.
    virtual void Run(TApplication& application) = 0;
    virtual void PostQuit() = 0;
    virtual void ProcessMessages() = 0;
    // Waits so long without dispatching messages.
    virtual void Pause(int milliseconds) = 0;
    // Shows the form and waits until it is hidden or closed; returns at once
    // when a quit is posted.
    virtual void RunModal(TForm& form) = 0;

    // Shows a dialog and waits; returns the button's code (idOK for OK).
    virtual int ShowDialog(TForm* owner, const TDialog& dialog) = 0;
    // The shell's "open"; returns the shell's result.
    virtual int ShellOpen(TForm* owner, const std::string& file, const std::string& parameters,
                          const std::string& directory, int showCmd) = 0;

    // Decodes a JPEG stream from its position; raises EInvalidGraphic.
    virtual void DecodeJpeg(TStream& stream, TBitmap& target) = 0;
    // Loads a Windows bitmap file; raises EInvalidGraphic or a file error.
    virtual void LoadPictureFile(const std::string& fileName, TBitmap& target) = 0;
    // The bytes of a resource of the executable, or nothing when it is missing
    // or can't be loaded.
    virtual std::optional<std::vector<uint8_t>> LoadResource(const std::string& name, const std::string& type) = 0;
    // A picture resource of the executable (the built-in artwork); false when
    // it is missing or can't be decoded.
    virtual bool LoadPictureResource(const std::string& name, TBitmap& target) = 0;

    // Saves a shortcut file; false when the shell could not save it there.
    // Raises EOleSysError (shortcut_link.h) when the link object can't be made.
    virtual bool SaveShellLink(const std::string& fileName, const TShellLink& link) = 0;
    // The path of one of the user's special folders by the shell's number,
    // or nothing when the shell can't resolve it. The owner is the window
    // that asks.
    virtual std::optional<std::string> SpecialFolderPath(TForm* owner, int folder) = 0;

    // The user's list of installed programs: keys below the current user's
    // Software\Microsoft\Windows\CurrentVersion\Uninstall. Writing replaces
    // the key's values; each call answers false when the registry refuses.
    virtual bool WriteUninstallEntry(const std::string& key, const std::vector<TRegistryValue>& values) = 0;
    // A string value of the key, or nothing when the key or value is missing.
    virtual std::optional<std::string> UninstallEntryText(const std::string& key, const std::string& name) = 0;
    virtual bool RemoveUninstallEntry(const std::string& key) = 0;

    // One entry per drive, each beginning with its drive letter in lower case.
    virtual std::vector<std::string> DriveEntries() = 0;
    // The bytes the user may still write on the volume of an existing
    // folder, or nothing when the system can't tell.
    virtual std::optional<uint64_t> FreeBytes(const std::string& folder);

    // What the batch extractor uses for its dialogs, cursor and message
    // dispatch while it runs inside this application.
    virtual TBatchUI& BatchUI() = 0;
};
