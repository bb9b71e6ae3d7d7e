// The inner media archive's extras: the banner picture and its address, the
// spoken welcome message with "Replay Message", and the test for a closing
// page. The extras are extracted into the folder tmp of the installer's
// working folder; only the welcome message stays there.
#include <exception>

#include "app/build_settings.h"
#include "app/control_file.h"
#include "app/main_form.h"
#include "platform/files.h"
#include "platform/web_address.h"

namespace {

// The extras taken out of qrvi.zip, in the order they are asked for.
constexpr const char* kExtras[] = {"banner.bmp", "goto.txt", "action.txt", "wizard.mp3"};
// The extras that are read once and deleted.
constexpr const char* kReadOnce[] = {"banner.bmp", "goto.txt", "action.txt"};

// The banner action under which the package's own banner and address are used.
constexpr const char* kDefaultAction = "default";
constexpr const char* kClosingPage = "goodbye.htm";

}  // namespace

void TForm1::ExtractQrv() {
    const std::string qrvi = WorkFile("qrvi.zip");
    if (qrvi.empty() || !FileExists(qrvi)) return;
    const std::string tmp = WorkFile("tmp");
    auto inTmp = [&](const std::string& name) { return tmp + "\\" + name; };

    BatchUnZip2.FilesList.clear();
    BatchUnZip2.SetDestDir(tmp);
    BatchUnZip2.SetZipName(qrvi);
    BatchUnZip2.DoAll = false;
    BatchUnZip2.OverwriteMode = Always;
    BatchUnZip2.RecreateDirs = false;
    BatchUnZip2.RetainAttributes = true;
    BatchUnZip2.ZipPassword = ArchivePassword();
    for (const char* extra : kExtras) BatchUnZip2.FilesList.push_back(extra);
    BatchUnZip2.UnZipFiles();

    const std::string actionFile = inTmp("action.txt");
    const std::string action = FileExists(actionFile) ? ReadFirstLine(actionFile) : std::string(kDefaultAction);
    if (LowerAscii(action) == kDefaultAction) {
        const std::string gotoFile = inTmp("goto.txt");
        // Only a web or mail address is taken: anything else the shell would
        // open as a program or a file. Such a goto.txt counts as missing.
        std::string address = FileExists(gotoFile) ? ReadFirstLine(gotoFile) : std::string();
        if (!IsOpenableAddress(address)) address = DistributorWebAddress();
        const std::string banner = inTmp("banner.bmp");
        if (FileExists(banner)) {
            try {
                Banner.LoadFromFile(banner);
                Banner.Repaint();
            } catch (const std::exception&) {
                // A picture that is no bitmap is like a missing one: the
                // built-in banner stays, without a message.
            }
        }
        bannerAddress_ = address;
        Banner.SetHint("Click to visit " + bannerAddress_);
    }

    btnreplay.Hide();
    const std::string welcome = inTmp("wizard.mp3");
    if (FileExists(welcome)) {
        btnreplay.Show();
        PlayWelcomeMessage(welcome);
    }

    for (const char* name : kReadOnce) RemoveFile(inTmp(name));

    BatchUnZip2.SetZipName(qrvi);
    BatchUnZip2.ZipPassword = ArchivePassword();
    BatchUnZip2.ReadCatalogue();
    closingPage_ = false;
    for (int i = 0; i < BatchUnZip2.EntryCount(); ++i) {
        if (LowerAscii(BatchUnZip2.EntryName(i)) == kClosingPage) {
            closingPage_ = true;
            break;
        }
    }
}

void TForm1::PlayWelcomeMessage(const std::string& fileName) {
    try {
        // Closed first, so every playing starts from the beginning.
        MediaPlayer1.Close();
        MediaPlayer1.FileName = fileName;
        MediaPlayer1.Open();
        MediaPlayer1.Play();
    } catch (const std::exception&) {
        // Without a working player the installer goes on silently.
    }
}

void TForm1::OpenWebsite(TObject&) {
    // The slot of a stub patched by other means may hold anything.
    if (IsOpenableAddress(bannerAddress_)) Application().ShellOpen(this, bannerAddress_, "", "", swShow);
}

void TForm1::btnreplayClick(TObject&) {
    const std::string welcome = WorkFile("tmp\\wizard.mp3");
    if (!welcome.empty() && FileExists(welcome)) PlayWelcomeMessage(welcome);
}
