// The Win32 host of the installer's toolkit: real windows for the forms and
// controls of toolkit.h, the system's message loop, message boxes, the shell's "open" and shortcut files,
// pictures decoded by the system's own codecs, the machine's drives, and the
// batch extractor's user interface on the same windows.
#pragma once

#include "platform/toolkit/win32/toolkit_windows.h"

#include <memory>

#include "platform/toolkit/toolkit_host.h"

class TWin32BatchUI;

class TWin32Host : public TToolkitHost {
public:
    TWin32Host();
    ~TWin32Host() override;

    std::unique_ptr<TControlPeer> CreatePeer(TControl& control) override;
    std::unique_ptr<TControlPeer> CreateFormPeer(TForm& form) override;

    std::string ExeName() override;
    int PixelsPerInch() override;
    void Run(TApplication& application) override;
    void PostQuit() override;
    void ProcessMessages() override;
    void Pause(int milliseconds) override { Sleep(static_cast<DWORD>(milliseconds)); }
    void RunModal(TForm& form) override;

    int ShowDialog(TForm* owner, const TDialog& dialog) override;
    int ShellOpen(TForm* owner, const std::string& file, const std::string& parameters, const std::string& directory,
                  int showCmd) override;

    void DecodeJpeg(TStream& stream, TBitmap& target) override;
    void LoadPictureFile(const std::string& fileName, TBitmap& target) override;
    std::optional<std::vector<uint8_t>> LoadResource(const std::string& name, const std::string& type) override;
    bool LoadPictureResource(const std::string& name, TBitmap& target) override;

    bool SaveShellLink(const std::string& fileName, const TShellLink& link) override;
    std::optional<std::string> SpecialFolderPath(TForm* owner, int folder) override;

    bool WriteUninstallEntry(const std::string& key, const std::vector<TRegistryValue>& values) override;
    std::optional<std::string> UninstallEntryText(const std::string& key, const std::string& name) override;
    bool RemoveUninstallEntry(const std::string& key) override;

    std::vector<std::string> DriveEntries() override;
    TBatchUI& BatchUI() override;

    // The window of a form, or null when it has none.
    static HWND FormWindow(const TForm* form);
    // Set while the batch extractor shows the hourglass over every window.
    bool Busy() const { return busy_; }
    void SetBusy(bool busy);

private:
    bool comReady_ = false;
    bool busy_ = false;
    std::unique_ptr<TWin32BatchUI> batchUI_;
};
