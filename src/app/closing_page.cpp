// The closing-page window's layout and handlers.
#include "app/closing_page.h"

#include <algorithm>

#include "app/build_settings.h"
#include "platform/files.h"
#include "platform/toolkit/toolkit_host.h"

namespace {

constexpr int kClientWidth = 592;
constexpr int kClientHeight = 406;
constexpr const char* kClosingPage = "goodbye.htm";
// The "Close" button's face: red 255, green 255, blue 246.
constexpr TColor kCloseFace = 16187391;

}  // namespace

TForm2::TForm2(TApplication& application, const TImage& mainBackground, std::string mediaArchive)
    : TForm(application, "Form2"),
      Image1(*this, "Image1"),
      hv(*this, "hv"),
      CloseButton(*this, "CloseButton"),
      mainBackground_(mainBackground),
      mediaArchive_(std::move(mediaArchive)) {
    // Designed at 96 pixels per inch, grown with the display's resolution.
    SetClientSize(Scaled(kClientWidth), Scaled(kClientHeight));
    SetCaption("Form2");
    BorderStyle = TBorderStyle::Single;
    CloseBoxOnly = true;
    Color = clBtnFace;
    Font = TFont{"MS Sans Serif", Scaled(11), false, clBlack};

    Image1.SetBounds(0, 0, Scaled(kClientWidth), Scaled(kClientHeight));
    Image1.SetAlign(TAlign::Client);
    Image1.SetStretch(true);

    hv.SetBounds(Scaled(8), Scaled(8), Scaled(577), Scaled(361));
    hv.DefBackground = clWhite;
    hv.DefFontName = "Times New Roman";
    hv.DefPreFontName = "Courier New";
    hv.HistoryMaxCount = 0;
    hv.BorderFollowsFocus = true;

    CloseButton.SetBounds(Scaled(512), Scaled(376), Scaled(73), Scaled(22));
    CloseButton.SetCaption("Close");
    CloseButton.SetFont(Font);
    CloseButton.SetColor(kCloseFace);
    CloseButton.HotColor = clYellow;
    CloseButton.FrameColor = clBlack;

    zip.UI = &application.Host().BatchUI();
    // A member declared larger than the view takes is refused from its
    // declared size, before a byte of it is read into memory.
    zip.OnStartUnZipInfo = [](TBatchUnZip&, int, int64_t totalBytes, bool& stopNow) {
        if (totalBytes > THtmlView::kMaxPictureBytes) stopNow = true;
    };

    OnCreate = [this](TObject& sender) { FormCreate(sender); };
    OnShow = [this](TObject& sender) { FormShow(sender); };
    OnDestroy = [this](TObject& sender) { FormDestroy(sender); };
    CloseButton.OnClick = [this](TObject& sender) { CloseButtonClick(sender); };
    hv.OnImageRequest = [this](TObject& sender, const std::string& src, TMemoryStream*& stream) {
        thtmlonimagerequest(sender, src, stream);
    };
}

TForm2::~TForm2() = default;

void TForm2::FormCreate(TObject&) {
    SetPosition(10, 10);
    Image1.Picture().Assign(mainBackground_.Picture());
    pageStream_ = std::make_unique<TMemoryStream>();
    pageLoaded_ = false;
}

void TForm2::FormShow(TObject&) {
    if (pageLoaded_) return;
    pageLoaded_ = true;
    GetPageFromZip(kClosingPage);
}

void TForm2::FormDestroy(TObject&) { pageStream_.reset(); }

void TForm2::CloseButtonClick(TObject&) { Close(); }

bool TForm2::ExtractToPageStream(const std::string& name) {
    pageStream_->SetPosition(0);
    zip.SetZipName(mediaArchive_);
    zip.ZipPassword = ArchivePassword();
    const int extracted = zip.UnZipToMemory(pageStream_.get(), name);
    // What an earlier, longer member left behind the new bytes is cut off,
    // so the stream holds this member alone, and nothing when none matched.
    pageStream_->SetSize(extracted > 0 ? pageStream_->Position() : 0);
    pageStream_->SetPosition(0);
    return extracted > 0 && pageStream_->Size() > 0;
}

void TForm2::GetPageFromZip(const std::string& name) {
    if (!pageStream_) return;
    ExtractToPageStream(name);
    hv.LoadFromStream(*pageStream_);
}

void TForm2::thtmlonimagerequest(TObject&, const std::string& SRC, TMemoryStream*& Stream) {
    Stream = nullptr;
    if (!pageStream_) return;
    // Pages write folders with forward slashes; the archive's names, as the
    // extractor reads them, have backslashes. The view hands the page's text
    // over in UTF-8, as the names are.
    std::string name = SRC;
    std::replace(name.begin(), name.end(), '/', '\\');
    if (ExtractToPageStream(name)) Stream = pageStream_.get();
}
