// The second half of start-up: read the control members into memory, write
// the inner media archive into the installer's working folder, fill the
// window and hand over to the media step.
#include <algorithm>
#include <exception>

#include "app/build_settings.h"
#include "app/control_file.h"
#include "app/main_form.h"
#include "archive/catalogue/decode_member.h"
#include "platform/files.h"
#include "platform/utf8.h"

void TForm1::UnzipHelper(TZipArchive& archive, TZipItem& item, TStream* stream) {
    ::UnzipHelper(archive, item, stream);
}

void TForm1::LoadControlMembers(std::unique_ptr<TZipArchive> archive) {
    // A step that fails leaves a window that can't install: the user is told
    // why and the installer ends, the archive being released on the way out.
    try {
        archive->StreamExtractHook = [this](TZipArchive& a, TZipItem& item, TStream* stream) {
            UnzipHelper(a, item, stream);
        };
        archive->Password = ArchivePassword();
        // A control member that does not decode (sealed with another
        // password, or its bytes spoilt) leaves nothing to show: the
        // installer is damaged, as a download cut short is, and ends before
        // anything is written.
        bool undecodable = false;
        archive->ItemFailed = [&undecodable](TArchive&, TArchiveItem&, uint8_t, uint8_t, int) {
            undecodable = true;
        };
        auto extract = [&](const char* name, TMemoryStream& target) {
            archive->ExtractMemberToStream(name, &target);
            target.SetPosition(0);
            return !undecodable;
        };

        TMemoryStream qrvi;
        TMemoryStream eula;
        TMemoryStream control;
        TMemoryStream background;
        if (!extract("qrvi.zip", qrvi) || !extract("eula.txt", eula) || !extract("control.dat", control) ||
            (formbackPresent_ && !extract("formback.jpg", background))) {
            ReportDamagedInstaller();
            return;
        }
        // The media archive serves the window alone: an unattended run
        // makes no working folder.
        if (!unattended_) {
            MakeWorkFolder();
            qrvi.SaveToFile(WorkFile("qrvi.zip"));
        }

        Memo1.SetText(DistributorText(eula));

        controlList_ = std::make_unique<TStringList>();
        controlList_->SetText(DistributorText(control));

        Msg.SetCaption(MessageText(controlList_.get()));

        if (formbackPresent_) {
            imgio.LoadFromStream(background);
        } else if (!LoadBuiltInPicture()) {
            Application().ShowError("Cant load resource!");
            Application().Terminate();
            return;
        }

        archive.reset();
        PreselectDrive();

        CoupleAgreement();
        ProgressBar1.SetPosition(0);

        bannerAddress_ = WebAddressSlotValue();
        Banner.SetHint("Click to visit " + bannerAddress_);
    } catch (const std::exception& error) {
        Application().ShowError(error.what());
        Application().Terminate();
        return;
    }
    if (!unattended_) ExtractQrv();
}

std::string TForm1::DistributorText(TMemoryStream& stream) {
    // Decided here, once: the text is UTF-8 when it says so with a
    // byte-order mark or is well-formed UTF-8, else it is in the ANSI code
    // page, as older editors save it.
    std::string bytes(static_cast<size_t>(std::max<int64_t>(stream.Size(), 0)), '\0');
    stream.SetPosition(0);
    if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (std::optional<std::string> text = TextAsUtf8(bytes)) return *std::move(text);
    return AnsiToUtf8(bytes);
}

void TForm1::PreselectDrive() {
    drv.SetDrive('c');
    if (const char wanted = PreselectedDrive(controlList_.get())) {
        const auto& entries = drv.Items();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i].empty() && LowerAscii(entries[i].substr(0, 1))[0] == wanted) {
                drv.Select(static_cast<int>(i));
                break;
            }
        }
    }
    // The box may already have stood on that drive, and then it reported no
    // change: the destination folder is made current either way.
    drvChange(drv);
}

void TForm1::drvChange(TObject&) {
    if (noArchive_) return;
    // A box without drives gives no folder at all rather than a broken path.
    destinationFolder_ = drv.Drive() ? ::DestinationFolder(drv.Drive(), controlList_.get()) : std::string();
}
