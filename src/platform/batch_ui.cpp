// The windowless user interface.
#include "platform/batch_ui.h"

// Answers come at once from the caller's rules; the file dialog's filter is not passed on, and
// with no rule set the file and folder strings stay as they were.
TMsgResult TWindowlessUI::MessageBox(const std::string& text, const std::string& caption, TMsgButtons buttons) {
    if (MessageRule) return MessageRule(text, caption, buttons);
    return buttons == TMsgButtons::YesNo ? TMsgResult::Yes : TMsgResult::OK;
}

bool TWindowlessUI::OpenFileDialog(const std::string& title, const std::string&, const std::string& initialDir,
                                   std::string& fileName) {
    return FileDialogRule && FileDialogRule(title, initialDir, fileName);
}

bool TWindowlessUI::SelectFolderDialog(const std::string& startDir, std::string& folder) {
    return FolderDialogRule && FolderDialogRule(startDir, folder);
}

TBatchUI& DefaultBatchUI() {
    // Built on the first call, so rules set on it last for later callers.
    static TWindowlessUI ui;
    return ui;
}
