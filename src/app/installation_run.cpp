// The installation run that "Accept" starts: the destination folder, the
// payload extracted from the executable with the progress bar following,
// the shortcut files, the uninstaller, the closing page, "Installation Done", the package's
// program, and the end of the application.
//
// While the run extracts, the window stays live. What the user can do then:
// - "Accept" is disabled and a second run never starts;
// - the drive box is disabled, so the destination can't change under the
//   extraction (the run also works on its own copy of the folder);
// - "NOT Accepted", the leave button, "X" and closing from the taskbar ask
//   the application to end as ever; the next event of the extractor sees the
//   request and stops the extraction, whose unfinished file is removed (the
//   extractor's guarantee), and the run returns without writing anything more;
// - the minimise button minimises the window and the run goes on.
// An error that stops the run (the extractor's, an unwritable shortcut)
// reaches the default error box and leaves the window with "Accept" enabled.
//
// Control lines the list does not reach read as empty: a list without line 2
// ends with "No destination folder specified!", one too short for the
// shortcut or program lines installs without them. A special folder the
// shell can't resolve gets no shortcut; the other places and the run go on.
// The shell's answer to the program start is not looked at.
#include <algorithm>
#include <vector>

#include "app/build_settings.h"
#include "app/control_file.h"
#include "app/main_form.h"
#include "app/uninstaller.h"
#include "platform/files.h"
#include "platform/with_cleanup.h"

namespace {

// Payload members of these file names are never installed, at any depth.
constexpr const char* kSkipList[] = {"formback.bmp", "control.dat", "formback.jpg", "qrvi.zip"};

// The folder operation of each shortcut place, in the order the files are
// written.
struct TPlaceOperation {
    TShortcutFolder Place;
    void (TShortcutLink::*GetFolder)(std::string&);
};
constexpr TPlaceOperation kPlaceOperations[] = {
    {TShortcutFolder::StartMenu, &TShortcutLink::GetStartMenuFolder},
    {TShortcutFolder::Startup, &TShortcutLink::GetStartupFolder},
    {TShortcutFolder::Programs, &TShortcutLink::GetProgramsFolder},
    {TShortcutFolder::Desktop, &TShortcutLink::GetDesktopFolder},
};

// Raised from the extractor's events when the user has left, to stop the
// extraction; the run catches it and nobody sees it.
class ELeaving : public Exception {
public:
    ELeaving() : Exception("The installer is ending") {}
};

}  // namespace

void TForm1::SpeedButton1Click(TObject&) { RunInstallation(); }

void TForm1::RunInstallation() {
    // A click still queued when the user left starts nothing.
    if (installing_ || Application().Terminated()) return;
    installing_ = true;
    SpeedButton1.SetEnabled(false);
    drv.SetEnabled(false);
    WithCleanup(
        [this] {
            try {
                Install();
            } catch (const ELeaving&) {
                // The user left while the payload was extracted; the application is ending.
            }
        },
        [this] {
            installing_ = false;
            SpeedButton1.SetEnabled(true);
            drv.SetEnabled(true);
        });
}

void TForm1::Install() {
    ProgressBar1.Show();

    const TStringList* list = controlList_.get();
    if (TrimControl(ControlLine(list, kFolderLine)).empty()) {
        Application().ShowMessage("No destination folder specified!");
        Application().Terminate();
        return;
    }
    // A box without drives gives no folder, which can't be created.
    const std::string destination = drv.Drive() ? ::DestinationFolder(drv.Drive(), list) : std::string();
    destinationFolder_ = destination;
    if (!destination.empty()) installLog_.Begin(destination);
    if (destination.empty() || !ForceDirectories(destination)) {
        Application().ShowMessage("Cant create destination directories!");
        Application().Terminate();
        return;
    }

    BatchUnZip1.SetDestDir(destination);
    BatchUnZip1.FilesList.clear();
    BatchUnZip1.DoAll = true;
    BatchUnZip1.SetZipName(Application().ExeName());
    BatchUnZip1.ZipPassword = ArchivePassword();
    // Folder entries raise no event of their own: the log notes them first.
    BatchUnZip1.ReadCatalogue();
    for (int i = 0; i < BatchUnZip1.EntryCount(); ++i)
        if (BatchUnZip1.Entry(i).IsFolder()) installLog_.NoteFile(destination + BatchUnZip1.Entry(i).Directory);
    StartProgress(destination);
    BatchUnZip1.UnZipFiles();
    // The user may have left during the last dispatch of messages.
    if (Application().Terminated()) return;
    // Written again once the shortcuts are there; a shortcut that fails
    // still leaves the files listed.
    installLog_.Write();

    if (ShortcutsWanted(list)) {
        WriteShortcuts(destination);
        installLog_.Write();
    }
    // The uninstaller and the product's entry in the list of installed
    // programs; the product is installed whether or not they could be made.
    if (RegisterProduct(Application(), destination, list, installLog_)) installLog_.Write();

    ProgressBar1.SetPosition(100);
    if (closingPage_ && Form2) Form2->ShowModal();
    Application().MessageBox(this, "Product installed here: " + destination, "Installation Done",
                             mbOK | mbIconInformation);

    const std::string program = ProgramToStart(destination, list);
    if (!program.empty()) {
        StopWelcomeMessage();
        // Whether the program started is the shell's business; the installer
        // ends either way.
        Application().ShellOpen(this, program, "", destination, swShow);
    }
    Application().Terminate();
}

void TForm1::WriteShortcuts(const std::string& destination) {
    const TStringList* list = controlList_.get();
    const std::string name = ControlText(list, kShortcutNameLine);
    ShortcutLink1.Description = name;
    ShortcutLink1.IconLocation = ShortcutIconLocation(destination, list);
    ShortcutLink1.Target = ShortcutTarget(destination, list);
    ShortcutLink1.WorkingDir = ShortcutWorkingDir(destination, list);
    const std::vector<TShortcutFolder> places = ShortcutPlaces(list);
    for (const TPlaceOperation& operation : kPlaceOperations) {
        if (std::find(places.begin(), places.end(), operation.Place) == places.end()) continue;
        std::string folder;
        (ShortcutLink1.*operation.GetFolder)(folder);
        // A folder the shell can't resolve gets no shortcut; the other places
        // still do.
        if (folder.empty()) continue;
        ShortcutLink1.ShortcutFile = folder + "\\" + name + ".lnk";
        ShortcutLink1.WriteShortcut();
        installLog_.NoteShortcut(ShortcutLink1.ShortcutFile);
    }
}

void TForm1::BatchUnZip1StartUnZip(TBatchUnZip&, int FileIndex, std::string& FName, bool& Skip) {
    StopIfLeaving();
    // The file name part: after the last backslash or colon (npos + 1 is 0).
    const std::string name = LowerAscii(FName.substr(FName.find_last_of("\\:") + 1));
    for (const char* skipped : kSkipList)
        if (name == skipped) Skip = true;
    if (!Skip) installLog_.NoteFile(FName);
    ProgressFileStarted(FileIndex, FName, Skip);
}

void TForm1::BatchUnZip1TotalPercentDone(TBatchUnZip&, int) {
    // The bar follows the installed files' bytes (install_progress.cpp); the
    // extractor's total counts the members the run skips as well.
    StopIfLeaving();
}

void TForm1::StopIfLeaving() const {
    if (Application().Terminated()) throw ELeaving();
}
