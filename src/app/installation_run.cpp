// The installation run that "Accept" starts: the destination folder, the
// payload extracted from the executable with the progress bar following,
// the shortcut files, the uninstaller, the closing page, "Installation Done", the package's
// program, and the end of the application.
//
// While the run extracts, the window stays live. What the user can do then:
// - "Accept" is disabled and a second run never starts;
// - the drive box is disabled, so the destination can't change under the
//   extraction (the run also works on its own copy of the folder);
// - "NOT Accepted", the leave button, "X" and closing from the taskbar first
//   ask "Cancel the installation?"; No goes on. Yes asks the application to
//   end; the next event of the extractor sees the request and stops the
//   extraction, whose unfinished file is removed (the extractor's guarantee),
//   and the run is rolled back;
// - the minimise button minimises the window and the run goes on.
//
// The run is all or nothing. Before the first write the payload's size is
// checked against the free space of the destination's drive; when it is
// short nothing is written and the window stays for another drive. Every
// file the run replaces is first renamed aside in its folder; the log grows
// as files land, after uninstall.exe, so that a run killed half-way can be
// removed. A payload member that does not land shows a box naming the file
// and the system's reason, with Retry (the member again) and Cancel. A
// rolled-back run removes what it created and puts the kept files back;
// "Installation Done", the closing page and the program start come only when
// every member landed, and only then are the kept copies dropped.
// An error of the extractor that stops the run also rolls it back, then
// reaches the default error box and leaves the window with "Accept" enabled,
// as an unwritable shortcut does (the payload stays then: it all landed).
//
// Control lines the list does not reach read as empty: a list without line 2
// ends with "No destination folder specified!", one too short for the
// shortcut or program lines installs without them. A special folder the
// shell can't resolve gets no shortcut; the other places and the run go on.
// The shell's answer to the program start is not looked at.
//
// Unattended (/S), the program entry runs this same run on a host that
// shows nothing and answers for the user, with the destination of /D= when
// given; there is no closing page (no closing-page window) and no program
// start. outcome_ tells the entry how the run ended, for the exit code.
#include <algorithm>
#include <vector>

#include "app/build_settings.h"
#include "app/control_file.h"
#include "app/control_paths.h"
#include "app/product_ownership.h"
#include "app/main_form.h"
#include "app/uninstaller.h"
#include "platform/files.h"
#include "platform/toolkit/toolkit_host.h"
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
// extraction; the run catches it, rolls back, and nobody sees it.
class ELeaving : public Exception {
public:
    ELeaving() : Exception("The installer is ending") {}
};

bool SkippedByName(const std::string& path) {
    const std::string name = LowerAscii(NameOf(path));
    for (const char* skipped : kSkipList)
        if (name == skipped) return true;
    return false;
}

// What the box says for a member that did not land, by the extractor's
// reason; the system's own text takes the place of these where it gave one.
struct TFailureText {
    TSkipReason Reason;
    const char* Text;
};
constexpr TFailureText kFailureTexts[] = {
    {srBadPassword, "The package's password does not open this file, or its data is damaged."},
    {srNoOverwrite, "An existing file was kept."},
    {srCreateError, "The file can't be created there (a folder of that name, or a protected file, is in the way)."},
    {srUnsafeName, "Its name would place it outside the destination folder, or names a device."},
    {srUnknownMethod, "It is compressed with a method this installer can't decode."},
    {srWrongSize, "Its data is damaged: it is not the size the package declares."},
    {srDataMissing, "Its data is missing from the installer, which is damaged or incomplete."},
    {srWriteError, "The file could not be written completely."},
    {srFolderWithData, "The package is damaged: a folder entry carries data."},
};
constexpr const char* kBadCrcText = "Its data is damaged: it fails its CRC-32 check.";

// Room the file system needs beyond the files' bytes: each file takes whole
// clusters, and the log, the uninstaller and the folders take some more.
constexpr uint64_t kClusterBytes = 4096;
constexpr uint64_t kSpaceMargin = 2u << 20;

// In tenths of a megabyte, without the C library's floating-point printing.
std::string Megabytes(uint64_t bytes) {
    const uint64_t tenths = (bytes * 10 + (1u << 19)) >> 20;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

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
                RollBack();
                // Unattended, only a member that failed leaves, answered
                // with Cancel: a failure rolled back, not a user's choice.
                if (!unattended_) outcome_ = TRunOutcome::Cancelled;
            } catch (...) {
                RollBack();
                throw;
            }
        },
        [this] {
            installing_ = false;
            extracting_ = false;
            SpeedButton1.SetEnabled(true);
            drv.SetEnabled(true);
        });
}

void TForm1::RollBack() {
    if (!extracting_) return;
    extracting_ = false;
    const std::vector<std::string> left = installLog_.RollBack(Application().Host());
    if (left.empty()) return;
    std::string text = "The installation was undone, but these could not be removed or put back:";
    for (const std::string& path : left) text += "\n" + path;
    Application().MessageBox(this, text, "Installation Cancelled", mbOK | mbIconWarning);
}

bool TForm1::ConfirmCancel() {
    if (!extracting_) return true;
    return Application().MessageBox(this, "Cancel the installation?", ApplicationTitle(), mbYesNo | mbIconQuestion) ==
           idYes;
}

bool TForm1::RoomForPayload(const std::string& destination) {
    uint64_t needed = kSpaceMargin;
    for (int i = 0; i < BatchUnZip1.EntryCount(); ++i) {
        const TZipHeaderInfo& entry = BatchUnZip1.Entry(i);
        if (entry.IsFolder() || SkippedByName(entry.FileName) || entry.UncompressedSize <= 0) continue;
        const auto size = static_cast<uint64_t>(entry.UncompressedSize);
        needed += (size + kClusterBytes - 1) / kClusterBytes * kClusterBytes;
    }
    // The files the payload replaces stay on the drive, kept aside, until
    // the run has ended: they free nothing.
    std::string existing = destination;
    while (!existing.empty() && !DirectoryExists(existing)) {
        if (existing.back() == '\\') existing.pop_back();
        existing = FolderOf(existing);
    }
    const std::optional<uint64_t> free = existing.empty() ? std::nullopt : Application().Host().FreeBytes(existing);
    if (!free || *free >= needed) return true;
    const std::string drive = destination.substr(0, std::min<size_t>(3, destination.size()));
    Application().MessageBox(this,
                             "There is not enough space on " + drive + " for this installation: it needs " +
                                 Megabytes(needed) + " and " + Megabytes(*free) +
                                 " is free.\n\nNothing was installed. Choose another drive, or free some space, "
                                 "and press \"Accept\" again.",
                             "Not Enough Space", mbOK | mbIconWarning);
    return false;
}

void TForm1::MemberFailed(const std::string& fileName, const std::string& reason) {
    for (;;) {
        const int answer = Application().MessageBox(
            this, "This file could not be installed:\n" + fileName + "\n\n" + reason +
                      "\n\nRetry tries it again (free some space or close the program that holds it first); "
                      "Cancel undoes the installation.",
            "File Not Installed", mbRetryCancel | mbIconError);
        if (answer == idRetry) return;
        if (ConfirmCancel()) {
            Application().Terminate();
            throw ELeaving();
        }
    }
}

void TForm1::Install() {
    ProgressBar1.Show();

    // Until the first write, a stop leaves nothing behind.
    outcome_ = TRunOutcome::Refused;
    const TStringList* list = controlList_.get();
    if (DestinationOverride.empty() && TrimControl(ControlLine(list, kFolderLine)).empty()) {
        Application().ShowMessage("No destination folder specified!");
        Application().Terminate();
        return;
    }
    // Paths the package names beyond where the user agreed are refused
    // before anything is written.
    if (const std::string defect = ControlPathDefect(list); !defect.empty()) {
        Application().ShowError("This package can't be installed: " + defect + ".");
        Application().Terminate();
        return;
    }
    // A box without drives gives no folder, which can't be created.
    const std::string destination = !DestinationOverride.empty() ? WithBackslash(DestinationOverride)
                                    : drv.Drive()                ? ::DestinationFolder(drv.Drive(), list)
                                                                 : std::string();
    destinationFolder_ = destination;
    if (OnDestination) OnDestination(destination);
    // Another product's install log is not taken over.
    if (const std::string defect =
            destination.empty() ? std::string() : ForeignLogDefect(Application(), destination, ProductDisplayName(list));
        !defect.empty()) {
        Application().ShowError(defect);
        Application().Terminate();
        return;
    }

    BatchUnZip1.SetDestDir(destination);
    BatchUnZip1.FilesList.clear();
    BatchUnZip1.DoAll = true;
    BatchUnZip1.SetZipName(Application().ExeName());
    BatchUnZip1.ZipPassword = ArchivePassword();
    BatchUnZip1.ReadCatalogue();
    // Messages were dispatched while the directory was read: the user may
    // have left before anything was written.
    StopIfLeaving();
    if (!destination.empty() && !RoomForPayload(destination)) {
        ProgressBar1.Hide();
        return;
    }

    if (!destination.empty()) installLog_.Begin(destination);
    if (destination.empty() || !ForceDirectories(destination)) {
        Application().ShowMessage("Cant create destination directories!");
        Application().Terminate();
        return;
    }
    // From here on the run is undone unless every member lands.
    outcome_ = TRunOutcome::Failed;
    extracting_ = true;
    installLog_.Open();
    // The uninstaller first, so that whatever lands can be removed.
    const std::string uninstaller = WithBackslash(destination) + kUninstallerName;
    if (FileExists(uninstaller)) KeepAside(uninstaller);
    installLog_.NoteFile(uninstaller);
    const int64_t uninstallerBytes = PlaceUninstaller(Application(), destination);
    if (uninstallerBytes >= 0) installLog_.NoteLanded(uninstaller, static_cast<uint64_t>(uninstallerBytes));
    // Folder entries raise no event of their own: the log notes them first.
    for (int i = 0; i < BatchUnZip1.EntryCount(); ++i)
        if (BatchUnZip1.Entry(i).IsFolder()) installLog_.NoteFile(destination + BatchUnZip1.Entry(i).Directory);
    StartProgress(destination);
    BatchUnZip1.UnZipFiles();
    // The user may have left during the last dispatch of messages.
    StopIfLeaving();
    extracting_ = false;
    // Every member landed: the files replaced are gone for good. The log
    // stays open: the shortcuts and the entry come at its end as they are
    // made (a rewrite of a log of 200,000 files holds the window a tenth of
    // a second).
    installLog_.DropKeptCopies();

    if (ShortcutsWanted(list)) WriteShortcuts(destination);
    // The product's entry in the list of installed programs; the product is
    // installed whether or not it could be made.
    RegisterProduct(Application(), destination, list, installLog_, uninstallerBytes);
    installLog_.Close();

    outcome_ = TRunOutcome::Installed;
    // Every member landed: the bar and its text stand at the end.
    ShowProgress(progress_.Total);
    if (closingPage_ && Form2) Form2->ShowModal();
    Application().MessageBox(this, "Product installed here: " + destination, "Installation Done",
                             mbOK | mbIconInformation);

    const std::string program = ProgramToStart(destination, list);
    if (!program.empty() && !unattended_) {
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
    Skip = SkippedByName(FName);
    ProgressFileStarted(FileIndex, FName, Skip);
    if (Skip) return;
    RefuseLinkOnTheWay(FName);
    // Noted while a file there before still is: that file stays the user's.
    installLog_.NoteFile(FName);
    // It is renamed aside, so that a cancelled run can put it back as it was.
    const int32_t attributes = FileGetAttr(FName);
    if (attributes != -1 && !(attributes & faDirectory)) KeepAside(FName);
}

void TForm1::KeepAside(const std::string& fileName) {
    int osError = 0;
    while (!installLog_.KeepAside(fileName, osError)) MemberFailed(fileName, SystemErrorText(osError));
}

void TForm1::BatchUnZip1SkippingFile(TBatchUnZip& Sender, TSkipReason Reason, const std::string& FName, bool& Retry) {
    std::string reason = "The file was not installed.";
    for (const TFailureText& text : kFailureTexts)
        if (text.Reason == Reason) reason = text.Text;
    if (Sender.FailureCode() != 0) reason = SystemErrorText(Sender.FailureCode());
    // Some reasons come with the stored name: shown where it was to go.
    MemberFailed(FName.find(':') == std::string::npos ? WithBackslash(destinationFolder_) + FName : FName, reason);
    Retry = true;
}

void TForm1::BatchUnZip1BadCRC(TBatchUnZip& Sender, int FileIndex) {
    MemberFailed(WithBackslash(destinationFolder_) + Sender.Entry(FileIndex).FullName(), kBadCrcText);
    Sender.RetryEntry();
}

void TForm1::BatchUnZip1TotalPercentDone(TBatchUnZip&, int) {
    // The bar follows the installed files' bytes (install_progress.cpp); the
    // extractor's total counts the members the run skips as well.
    StopIfLeaving();
}

void TForm1::RefuseLinkOnTheWay(const std::string& path) const {
    // The run makes no links: one in the destination folder was there before
    // (another user may make one in a new folder below C:\), and writing
    // through it would reach what it points to.
    if (const std::string link = FirstLinkOnTheWay(destinationFolder_, path); !link.empty())
        throw Exception(path + " is not written: " + link +
                        " is a link to another place, which the installer does not follow.");
}

void TForm1::StopIfLeaving() const {
    if (Application().Terminated()) throw ELeaving();
}
