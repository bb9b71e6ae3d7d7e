// TForm1, the installer's main window: the agreement view with its scroll
// bar, the accept and leave buttons, the drive box, the banner and the
// welcome message. Its creation handler runs the whole start-up: it reads
// the control members from the archive attached to the executable and fills
// the window. The handlers live by concern: main_form.cpp lays the window
// out, startup.cpp and control_members.cpp start it, licence_view.cpp
// couples the scroll bar and leaves, media_archive.cpp runs the extras and
// installation_run.cpp installs the package when the user accepts.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/install_log.h"
#include "archive/batch/batch_unzip.h"
#include "archive/catalogue/zip_archive.h"
#include "platform/toolkit/shortcut_link.h"
#include "platform/string_list.h"
#include "platform/toolkit/toolkit.h"

// How an installation run ended, for the exit code of an unattended run.
enum class TRunOutcome {
    NotRun,     // no run was started (start-up refused, or the user left)
    Refused,    // the run stopped before it wrote anything
    Cancelled,  // the user left while the payload was extracted
    Failed,     // the run stopped after writing (what it wrote is taken back)
    Installed,
};

class TForm1 : public TForm {
public:
    // Unattended: the window is for nobody. Start-up writes nothing beside
    // the executable and plays no welcome message, and the run shows no
    // closing page and starts no program.
    explicit TForm1(TApplication& application, bool unattended = false);
    ~TForm1() override;

    // Controls, in creation order.
    TImage Image1;
    TSpeedButton SpeedButton1;  // "Accept"
    TSpeedButton SpeedButton2;  // "NOT Accepted"
    TSpeedButton SpeedButton3;  // minimise
    TSpeedButton SpeedButton4;  // leave
    TLabel Label1;
    TImage Banner;
    TLabel Label2;
    TLabel Label3;
    TLabel Label4;  // "X"
    TLabel Msg;
    TSpeedButton btnreplay;
    TProgressBar ProgressBar1;
    TMemo Memo1;
    TScrollBar ScrollBar1;
    TMediaPlayer MediaPlayer1;
    TDriveComboBox drv;
    TLabel ProgressText;  // during the run: the percentage and the file being written

    // Components.
    TBatchUnZip BatchUnZip1;  // the payload
    TBatchUnZip BatchUnZip2;  // the inner media archive
    TShortcutLink ShortcutLink1;
    TJpegLoader imgio;

    // The closing-page window, created right after the main window by the
    // program entry; the installation run shows it modally. None: no page.
    TForm* Form2 = nullptr;

    // Start-up.
    void FormCreate(TObject& Sender);
    void UnzipHelper(TZipArchive& archive, TZipItem& item, TStream* stream);
    void ExtractQrv();

    // Licence view and window chrome.
    void ScrollBar1Scroll(TObject& Sender, TScrollCode ScrollCode, int& ScrollPos);
    void Memo1Scroll(TObject& Sender);
    void SpeedButton1Click(TObject& Sender);
    void SpeedButton2Click(TObject& Sender);
    void SpeedButton3Click(TObject& Sender);
    void SpeedButton4Click(TObject& Sender);
    void Label4Click(TObject& Sender);
    void FormClose(TObject& Sender, TCloseAction& Action);
    void drvChange(TObject& Sender);

    // Banner and welcome message.
    void OpenWebsite(TObject& Sender);
    void btnreplayClick(TObject& Sender);

    // The installation run, started by "Accept" or, unattended, by the
    // program entry.
    void RunInstallation();
    // Told the destination folder once the run has it.
    std::function<void(const std::string& destination)> OnDestination;
    // Unattended: the folder to install into instead of the package's own.
    std::string DestinationOverride;
    TRunOutcome Outcome() const { return outcome_; }
    void BatchUnZip1StartUnZip(TBatchUnZip& Sender, int FileIndex, std::string& FName, bool& Skip);
    void BatchUnZip1TotalPercentDone(TBatchUnZip& Sender, int Percent);
    void BatchUnZip1SkippingFile(TBatchUnZip& Sender, TSkipReason Reason, const std::string& FName, bool& Retry);
    void BatchUnZip1BadCRC(TBatchUnZip& Sender, int FileIndex);
    void BatchUnZip1FilePercentDone(TBatchUnZip& Sender, int Percent);
    void BatchUnZip1EndUnZip(TBatchUnZip& Sender, int FileIndex, const std::string& FName);

    // State, for the window's later steps and for inspection.
    const TStringList* ControlList() const { return controlList_.get(); }
    const std::string& DestinationFolder() const { return destinationFolder_; }
    const std::string& BannerAddress() const { return bannerAddress_; }
    bool NoArchive() const { return noArchive_; }
    bool PlayerActive() const { return playerActive_; }
    bool ClosingPage() const { return closingPage_; }
    bool Installing() const { return installing_; }
    // The payload is being extracted: leaving now cancels and rolls back.
    bool Extracting() const { return extracting_; }
    // True once the last line of the agreement has been on screen.
    bool AgreementSeen() const { return agreementSeen_; }
    // The folder of the running executable, without a trailing backslash
    // unless it is a drive root.
    std::string ExeFolder() const;
    // The installer's own folder for qrvi.zip and tmp: new, below the user's
    // temporary folder, with a name no one can guess, and removed when the
    // window goes (work_folder.cpp). With a trailing backslash; empty until
    // start-up has made it.
    const std::string& WorkFolder() const { return workFolder_; }
    // A file in it; empty while there is no such folder.
    std::string WorkFile(const std::string& name) const;

private:
    void LayOut();
    void Connect();
    // Checks the archive against its integrity record; a damaged installer
    // is reported and the application asked to end.
    bool InstallerDamaged();
    // Tells the user the installer is damaged and asks the application to end.
    void ReportDamagedInstaller();
    void TakeNoArchivePath();
    void LoadControlMembers(std::unique_ptr<TZipArchive> archive);
    bool LoadBuiltInPicture();
    void PreselectDrive();
    // The text of a member the distributor wrote, as UTF-8.
    std::string DistributorText(TMemoryStream& stream);
    void CoupleAgreement();
    void NoteAgreementShown();
    void SetUpBanner();
    void PlayWelcomeMessage(const std::string& fileName);
    void StopWelcomeMessage();
    void LeaveInstaller();
    void Install();
    void WriteShortcuts(const std::string& destination);
    void StopIfLeaving() const;
    // False, after telling the user, when the destination's drive has too
    // little free space for the payload.
    bool RoomForPayload(const std::string& destination);
    // A member did not land: asks Retry or Cancel; returns for Retry, and
    // raises to end the run once a cancel is confirmed.
    void MemberFailed(const std::string& fileName, const std::string& reason);
    void KeepAside(const std::string& fileName);
    // While the payload is extracted: asks whether to cancel; true when
    // there is nothing to cancel.
    bool ConfirmCancel();
    void RollBack();
    // Raises when writing path would pass a link in the destination folder.
    void RefuseLinkOnTheWay(const std::string& path) const;
    void MakeWorkFolder();
    void RemoveWorkFolder();
    // The progress display: the bar and its text follow the bytes written
    // of the files the run installs.
    void StartProgress(const std::string& destination);
    void ProgressFileStarted(int FileIndex, const std::string& FName, bool Skip);
    void ShowProgress(int64_t written);

    std::unique_ptr<TStringList> controlList_;
    std::string destinationFolder_;
    std::string bannerAddress_;
    std::string workFolder_;
    bool noArchive_ = false;
    bool playerActive_ = false;
    bool closingPage_ = false;
    bool installing_ = false;
    bool extracting_ = false;
    bool unattended_ = false;
    TRunOutcome outcome_ = TRunOutcome::NotRun;
    bool agreementCoupled_ = false;  // the agreement is loaded and its scroll bar set
    bool agreementSeen_ = false;
    bool qrviPresent_ = false;
    bool eulaPresent_ = false;
    bool formbackPresent_ = false;
    bool controlPresent_ = false;
    TInstallLog installLog_;  // what the installation run created
    struct TProgress {
        std::string Destination;
        int64_t Total = 0;     // bytes of the files the run installs
        int64_t Done = 0;      // bytes of the files finished
        int64_t Current = 0;   // size of the file being written
        std::string Name;      // that file below the destination
    } progress_;
};
