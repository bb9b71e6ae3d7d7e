// Hosts that stand in front of another host. TObservedHost hands every
// operation on and tells an observer of each dialog and the answer it got:
// the installer's log of a run hears the failures and questions of the
// window that way. TUnattendedHost is the face of a run with nobody in
// front of it: it makes no window, shows no dialog and answers each as
// its rule says, and lets the other host do the rest (files, the shell,
// shortcut files, the registry, the drives).
#pragma once

#include <functional>

#include "platform/batch_ui.h"
#include "platform/toolkit/toolkit_host.h"

class TObservedHost : public TToolkitHost {
public:
    using TDialogObserver = std::function<void(const TDialog& dialog, int answer)>;
    TObservedHost(TToolkitHost& inner, TDialogObserver observer) : inner_(inner), observer_(std::move(observer)) {}

    std::unique_ptr<TControlPeer> CreatePeer(TControl& control) override { return inner_.CreatePeer(control); }
    std::unique_ptr<TControlPeer> CreateFormPeer(TForm& form) override { return inner_.CreateFormPeer(form); }
    std::string ExeName() override { return inner_.ExeName(); }
    int PixelsPerInch() override { return inner_.PixelsPerInch(); }
    void Run(TApplication& application) override { inner_.Run(application); }
    void PostQuit() override { inner_.PostQuit(); }
    void ProcessMessages() override { inner_.ProcessMessages(); }
    void Pause(int milliseconds) override { inner_.Pause(milliseconds); }
    void RunModal(TForm& form) override { inner_.RunModal(form); }
    int ShowDialog(TForm* owner, const TDialog& dialog) override;
    int ShellOpen(TForm* owner, const std::string& file, const std::string& parameters, const std::string& directory,
                  int showCmd) override {
        return inner_.ShellOpen(owner, file, parameters, directory, showCmd);
    }
    void DecodeJpeg(TStream& stream, TBitmap& target) override { inner_.DecodeJpeg(stream, target); }
    void LoadPictureFile(const std::string& fileName, TBitmap& target) override {
        inner_.LoadPictureFile(fileName, target);
    }
    std::optional<std::vector<uint8_t>> LoadResource(const std::string& name, const std::string& type) override {
        return inner_.LoadResource(name, type);
    }
    bool LoadPictureResource(const std::string& name, TBitmap& target) override {
        return inner_.LoadPictureResource(name, target);
    }
    bool SaveShellLink(const std::string& fileName, const TShellLink& link) override {
        return inner_.SaveShellLink(fileName, link);
    }
    std::optional<std::string> SpecialFolderPath(TForm* owner, int folder) override {
        return inner_.SpecialFolderPath(owner, folder);
    }
    bool WriteUninstallEntry(const std::string& key, const std::vector<TRegistryValue>& values) override {
        return inner_.WriteUninstallEntry(key, values);
    }
    std::optional<std::string> UninstallEntryText(const std::string& key, const std::string& name) override {
        return inner_.UninstallEntryText(key, name);
    }
    bool RemoveUninstallEntry(const std::string& key) override { return inner_.RemoveUninstallEntry(key); }
    std::vector<std::string> DriveEntries() override { return inner_.DriveEntries(); }
    std::optional<uint64_t> FreeBytes(const std::string& folder) override { return inner_.FreeBytes(folder); }
    TBatchUI& BatchUI() override { return inner_.BatchUI(); }

protected:
    void Tell(const TDialog& dialog, int answer) const {
        if (observer_) observer_(dialog, answer);
    }
    TToolkitHost& inner_;

private:
    TDialogObserver observer_;
};

// The answer a run without a person gives: OK to a note, Yes to a question
// (the installer's questions are phrased so that Yes is what the command
// asked for: remove the product, cancel a failed installation), Cancel to
// Retry or Cancel, Abort to Abort, Retry or Ignore.
int UnattendedAnswer(const TDialog& dialog);

class TUnattendedHost : public TObservedHost {
public:
    TUnattendedHost(TToolkitHost& inner, TDialogObserver observer);

    // No windows: the controls keep their state alone.
    std::unique_ptr<TControlPeer> CreatePeer(TControl&) override { return nullptr; }
    std::unique_ptr<TControlPeer> CreateFormPeer(TForm&) override { return nullptr; }
    // Nothing to wait for: the run ends when its handler returns.
    void Run(TApplication&) override {}
    void RunModal(TForm&) override {}
    void ProcessMessages() override {}
    int ShowDialog(TForm* owner, const TDialog& dialog) override;
    // No window owns what the shell does.
    int ShellOpen(TForm*, const std::string& file, const std::string& parameters, const std::string& directory,
                  int showCmd) override {
        return inner_.ShellOpen(nullptr, file, parameters, directory, showCmd);
    }
    std::optional<std::string> SpecialFolderPath(TForm*, int folder) override {
        return inner_.SpecialFolderPath(nullptr, folder);
    }
    TBatchUI& BatchUI() override { return batchUI_; }

private:
    TWindowlessUI batchUI_;
};
