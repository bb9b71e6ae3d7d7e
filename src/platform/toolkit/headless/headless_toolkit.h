// A toolkit host without windows, for tests and for running the installer's
// logic where there is no screen. Controls keep their state; the host records
// what was asked of it (dialogs, the shell's "open", shortcut files, media
// commands, modal showings, picture loads) and answers by rules the caller sets.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/batch_ui.h"
#include "platform/toolkit/shortcut_link.h"
#include "platform/toolkit/toolkit_host.h"

struct TShellCall {
    bool Owned = false;  // an owner window was given
    std::string File;
    std::string Parameters;
    std::string Directory;
    int ShowCmd = 0;
    bool operator==(const TShellCall&) const = default;
};

// A shortcut file the host was asked to save.
struct TSavedLink {
    std::string File;
    TShellLink Link;
    bool operator==(const TSavedLink&) const = default;
};

class THeadlessToolkit : public TToolkitHost {
public:
    // What ExeName answers.
    std::string ExecutablePath;

    // Every dialog shown, in order. Answered by DialogRule, else with idOK.
    std::vector<TDialog> Dialogs;
    std::function<int(const TDialog&)> DialogRule;

    std::vector<TShellCall> ShellCalls;
    int ShellResult = 42;  // above 32: success, as the shell counts

    // The shortcut files saved, in order; none is written to disk. While
    // RefuseLinks is set every save fails and nothing is recorded.
    std::vector<TSavedLink> SavedLinks;
    bool RefuseLinks = false;
    // The user's special folders by the shell's number; a number missing
    // here is one the shell can't resolve.
    std::map<int, std::string> SpecialFolders = {
        {kFolderPrograms, "C:\\Users\\user\\Start Menu\\Programs"},
        {kFolderStartup, "C:\\Users\\user\\Start Menu\\Programs\\Startup"},
        {kFolderStartMenu, "C:\\Users\\user\\Start Menu"},
        {kFolderDesktopDirectory, "C:\\Users\\user\\Desktop"},
    };

    // The entries of the user's list of installed programs, by key.
    std::map<std::string, std::vector<TRegistryValue>> UninstallEntries;

    // Media commands in order: "Open <file>", "Play", "Stop", "Close".
    std::vector<std::string> PlayerCalls;
    // When set, every media command raises EMCIDeviceError (after being recorded).
    bool PlayerRefuses = false;

    // The displayed line count of every memo; unset: the memo's own line
    // count, as if no line wrapped.
    std::optional<int> WrappedLineCount;
    // Whole lines every memo view shows at once.
    int MemoVisibleLines = 15;

    // The drive box's entries.
    std::vector<std::string> Drives = {"a: ", "c: [system]"};
    // The free bytes every volume reports; unset: the host volume's own.
    std::optional<uint64_t> FreeSpace;

    // Resources by (type, name); picture resources by name with their size.
    std::map<std::pair<std::string, std::string>, std::vector<uint8_t>> Resources;
    std::map<std::string, std::pair<int, int>> PictureResources;

    // The files given to LoadPictureFile and the number of JPEG decodes.
    std::vector<std::string> PictureFiles;
    int JpegDecodes = 0;

    // Forms shown modally, by name; ModalRule runs inside the wait (it may
    // close the form), else the wait ends at once.
    std::vector<std::string> ModalForms;
    std::function<void(TForm&)> ModalRule;

    int QuitPosts = 0;
    int Runs = 0;
    TWindowlessUI BatchUi;

    // The dialog texts, for short assertions.
    std::vector<std::string> DialogTexts() const;

    std::unique_ptr<TControlPeer> CreatePeer(TControl& control) override;
    std::unique_ptr<TControlPeer> CreateFormPeer(TForm& form) override;
    std::string ExeName() override { return ExecutablePath; }
    // The display's resolution.
    int ScreenPixelsPerInch = 96;
    int PixelsPerInch() override { return ScreenPixelsPerInch; }
    void Run(TApplication& application) override;
    void PostQuit() override { ++QuitPosts; }
    void ProcessMessages() override {}
    // Returns at once: tests do not wait.
    void Pause(int) override {}
    void RunModal(TForm& form) override;
    int ShowDialog(TForm* owner, const TDialog& dialog) override;
    int ShellOpen(TForm* owner, const std::string& file, const std::string& parameters,
                  const std::string& directory, int showCmd) override;
    void DecodeJpeg(TStream& stream, TBitmap& target) override;
    void LoadPictureFile(const std::string& fileName, TBitmap& target) override;
    std::optional<std::vector<uint8_t>> LoadResource(const std::string& name, const std::string& type) override;
    bool LoadPictureResource(const std::string& name, TBitmap& target) override;
    bool SaveShellLink(const std::string& fileName, const TShellLink& link) override;
    std::optional<std::string> SpecialFolderPath(TForm* owner, int folder) override;
    bool WriteUninstallEntry(const std::string& key, const std::vector<TRegistryValue>& values) override;
    std::optional<std::string> UninstallEntryText(const std::string& key, const std::string& name) override;
    bool RemoveUninstallEntry(const std::string& key) override { return UninstallEntries.erase(key) > 0; }
    std::vector<std::string> DriveEntries() override { return Drives; }
    std::optional<uint64_t> FreeBytes(const std::string& folder) override {
        return FreeSpace ? FreeSpace : TToolkitHost::FreeBytes(folder);
    }
    TBatchUI& BatchUI() override { return BatchUi; }
};

// The memo peer of the headless host: it counts lines by the host's rule and
// keeps the view's top line.
class THeadlessMemoPeer : public TMemoPeer {
public:
    THeadlessMemoPeer(THeadlessToolkit& host, TMemo& memo) : host_(host), memo_(memo) {}
    void Changed(TChange what) override;
    int DisplayedLineCount() override;
    int VisibleLineCount() override { return host_.MemoVisibleLines; }
    int TopLine() override { return topLine_; }
    void ScrollTo(int line) override { topLine_ = line; }

private:
    THeadlessToolkit& host_;
    TMemo& memo_;
    int topLine_ = 0;
};

// The smallest byte sequence the headless host takes as a JPEG picture of
// that size: start of image, a baseline frame header, end of image.
std::vector<uint8_t> HeadlessJpeg(int width, int height);
// A Windows bitmap file's header for a picture of that size, pixels left out.
std::vector<uint8_t> HeadlessBitmapFile(int width, int height);
