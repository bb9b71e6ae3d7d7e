// What the batch extractor needs of a user interface: message boxes, the
// open-file and folder-selection dialogs, the mouse cursor and dispatching
// pending window messages. The installer's toolkit implements it with real
// windows; tools, tests and fuzzing use TWindowlessUI, whose answers come from
// rules the caller sets.
#pragma once

#include <functional>
#include <string>

enum class TMsgButtons { OK, OKCancel, YesNo };
enum class TMsgResult { OK, Cancel, Yes, No };
enum class TCursor { Default, HourGlass };

class TBatchUI {
public:
    virtual ~TBatchUI() = default;

    virtual TMsgResult MessageBox(const std::string& text, const std::string& caption, TMsgButtons buttons) = 0;
    // True, with fileName set, when the user chose a file.
    virtual bool OpenFileDialog(const std::string& title, const std::string& filter, const std::string& initialDir,
                                std::string& fileName) = 0;
    // True, with folder set, when the user chose a folder. The dialog may
    // create a folder the user typed, after asking.
    virtual bool SelectFolderDialog(const std::string& startDir, std::string& folder) = 0;
    virtual TCursor Cursor() const = 0;
    virtual void SetCursor(TCursor cursor) = 0;
    virtual void ProcessMessages() = 0;
};

// A user interface without windows. A message box is answered by MessageRule,
// or by its first button when no rule is set; a dialog by its rule, or as
// cancelled when none is set. Dispatching messages runs MessagesRule, which
// stands for the user input that would arrive meanwhile.
class TWindowlessUI : public TBatchUI {
public:
    std::function<TMsgResult(const std::string& text, const std::string& caption, TMsgButtons buttons)> MessageRule;
    std::function<bool(const std::string& title, const std::string& initialDir, std::string& fileName)> FileDialogRule;
    std::function<bool(const std::string& startDir, std::string& folder)> FolderDialogRule;
    std::function<void()> MessagesRule;

    TMsgResult MessageBox(const std::string& text, const std::string& caption, TMsgButtons buttons) override;
    bool OpenFileDialog(const std::string& title, const std::string& filter, const std::string& initialDir,
                        std::string& fileName) override;
    bool SelectFolderDialog(const std::string& startDir, std::string& folder) override;
    TCursor Cursor() const override { return cursor_; }
    void SetCursor(TCursor cursor) override { cursor_ = cursor; }
    void ProcessMessages() override {
        if (MessagesRule) MessagesRule();
    }

private:
    TCursor cursor_ = TCursor::Default;
};

// The interface a component uses until it is given another: one windowless
// instance shared by the process.
TBatchUI& DefaultBatchUI();
