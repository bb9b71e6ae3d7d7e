// The installer's own working folder. qrvi.zip and the extras folder tmp
// used to lie beside the executable, where they replaced a user's files of
// those names, followed links placed there, and kept the installer from
// starting on read-only media. They live in a new folder below the user's
// temporary folder instead, whose name no one can guess or make first, and
// which goes with the window: only the names the installer wrote are
// removed from it, so nothing else is ever followed or deleted.
#include "app/main_form.h"
#include "platform/exceptions.h"
#include "platform/files.h"

namespace {

constexpr const char* kWorkFolderPrefix = "setup-";
// What the installer may leave in its folder: qrvi.zip, and in tmp the
// extras, of which only the welcome message stays after start-up.
constexpr const char* kWorkFiles[] = {"tmp\\banner.bmp", "tmp\\goto.txt", "tmp\\action.txt", "tmp\\wizard.mp3",
                                      "qrvi.zip"};

}  // namespace

std::string TForm1::WorkFile(const std::string& name) const {
    return workFolder_.empty() ? std::string() : workFolder_ + name;
}

void TForm1::MakeWorkFolder() {
    if (!workFolder_.empty()) return;
    const std::string temporary = TemporaryFolder();
    workFolder_ = CreateOwnFolder(temporary, kWorkFolderPrefix);
    if (workFolder_.empty()) throw Exception("Cannot create a working folder in " + temporary);
}

void TForm1::RemoveWorkFolder() {
    if (workFolder_.empty()) return;
    // The player holds the welcome message open.
    StopWelcomeMessage();
    for (const char* name : kWorkFiles) RemoveFile(workFolder_ + name);
    RemoveFolder(workFolder_ + "tmp");
    RemoveFolder(workFolder_);
    workFolder_.clear();
}
