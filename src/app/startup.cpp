// The first half of start-up: open the archive attached to the executable
// and check that the members driving the installer are there. Without an
// archive the window stays up with only leaving and the banner usable.
#include <exception>

#include "app/build_settings.h"
#include "app/main_form.h"
#include "platform/toolkit/toolkit_host.h"

void TForm1::FormCreate(TObject&) {
    SetPosition(10, 10);
    SetCaption(Application().Title);
    playerActive_ = true;
    noArchive_ = false;
    if (InstallerDamaged()) return;

    std::unique_ptr<TZipArchive> archive;
    try {
        archive = std::make_unique<TZipArchive>(Application().ExeName(), kArchiveOpenMode);
        archive->LoadCatalogue();
    } catch (const std::exception&) {
        // No archive, or one whose catalogue can't be read: either way this
        // executable carries no package.
        archive.reset();
        TakeNoArchivePath();
        return;
    }

    const struct {
        const char* Name;
        bool* Present;
    } members[] = {
        {"qrvi.zip", &qrviPresent_},
        {"eula.txt", &eulaPresent_},
        {"formback.jpg", &formbackPresent_},
        {"control.dat", &controlPresent_},
    };
    for (const auto& member : members) *member.Present = archive->IndexOfName(member.Name) != -1;

    // In this order; only the first missing member is reported, and nothing
    // is extracted or written then.
    const struct {
        const bool* Present;
        const char* Message;
    } required[] = {
        {&controlPresent_, "Control.dat file not found!"},
        {&eulaPresent_, "Eula.txt file not found!"},
        {&qrviPresent_, "qrvi.zip file not found!"},
    };
    for (const auto& member : required) {
        if (*member.Present) continue;
        Application().ShowError(member.Message);
        Application().Terminate();
        return;
    }

    LoadControlMembers(std::move(archive));
}

void TForm1::TakeNoArchivePath() {
    noArchive_ = true;
    playerActive_ = false;
    Application().ShowMessage("This program has no attached archive!");
    drv.SetEnabled(false);
    btnreplay.SetEnabled(false);
    ScrollBar1.SetEnabled(false);
    if (!LoadBuiltInPicture()) return;
    bannerAddress_ = DistributorWebAddress();
    Banner.SetHint("Click to visit " + bannerAddress_);
}

bool TForm1::LoadBuiltInPicture() {
    const auto bytes = Application().Host().LoadResource("FORMBACK", "JPEG");
    if (!bytes) return false;
    TMemoryStream picture;
    picture.WriteBuffer(bytes->data(), static_cast<int32_t>(bytes->size()));
    picture.SetPosition(0);
    imgio.LoadFromStream(picture);
    return true;
}
