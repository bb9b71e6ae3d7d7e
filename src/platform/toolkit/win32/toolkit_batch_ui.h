// The batch extractor's user interface on the Win32 toolkit: system message
// boxes and common dialogs owned by the application's main window, the
// hourglass over every window of the toolkit, and the dispatch of pending
// messages (at most once a tick of the system's clock), so windows repaint
// and stay live while the extractor works.
#pragma once

#include "platform/batch_ui.h"

class TWin32Host;

class TWin32BatchUI : public TBatchUI {
public:
    explicit TWin32BatchUI(TWin32Host& host) : host_(host) {}

    TMsgResult MessageBox(const std::string& text, const std::string& caption, TMsgButtons buttons) override;
    bool OpenFileDialog(const std::string& title, const std::string& filter, const std::string& initialDir,
                        std::string& fileName) override;
    bool SelectFolderDialog(const std::string& startDir, std::string& folder) override;
    TCursor Cursor() const override;
    void SetCursor(TCursor cursor) override;
    void ProcessMessages() override;

private:
    static constexpr unsigned long kDispatchIntervalMs = 10;

    TWin32Host& host_;
    bool dispatched_ = false;
    unsigned long lastDispatch_ = 0;  // GetTickCount's milliseconds
};
