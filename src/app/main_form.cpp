// The main window's layout, its wiring to the handlers, and the paths it
// names beside the executable.
#include "app/main_form.h"

#include "app/build_settings.h"
#include "platform/path_parts.h"
#include "platform/toolkit/toolkit_host.h"

namespace {

// How a control is drawn, beyond its font.
enum TLook : unsigned {
    kPlain = 0,
    kTransparent = 1,  // the background shows through
    kOnWhite = 2,      // text on a white ground
    kCentred = 4,
};

struct TControlDesign {
    const char* Name;
    int Left, Top, Width, Height;
    const char* Caption;
    const char* FontName;  // nullptr: the window's font
    int FontHeight;        // character height in pixels
    bool Bold;
    TColor FontColor;
    unsigned Look;
};

constexpr int kClientWidth = 563;
constexpr int kClientHeight = 411;
constexpr int kProgressHeight = 11;

// The window's controls in creation order: position, size, text and font.
constexpr TControlDesign kDesign[] = {
    {"Image1", 0, 0, kClientWidth, kClientHeight, "", nullptr, 0, false, clBlack, kPlain},
    {"SpeedButton1", 397, 373, 65, 23, "Accept", "MS Sans Serif", 12, true, clBlack, kPlain},
    {"SpeedButton2", 465, 373, 90, 23, "NOT Accepted", "MS Sans Serif", 12, true, clBlack, kPlain},
    {"SpeedButton3", 564, 0, 13, 13, "", nullptr, 0, false, clBlack, kPlain},
    {"SpeedButton4", 576, 0, 13, 13, "", nullptr, 0, false, clBlack, kPlain},
    {"Label1", 160, 317, 257, 13, "Do Want To Change The Drive where this is installed?", "MS Sans Serif", 12, false,
     clBlack, kTransparent},
    {"Banner", 7, 350, 250, 45, "", nullptr, 0, false, clBlack, kPlain},
    {"Label2", 4, 256, 540, 16,
     "You Must Scroll Down to end (use arrow) and read everything before you can accept license", "Arial", 13, false,
     clBlack, kTransparent | kCentred},
    {"Label3", 12, 4, 171, 18, "", "Arial", 15, true, clWhite, kTransparent},  // ProductHeading()
    {"Label4", 540, 6, 11, 19, "X", "Arial", 16, true, clBlack, kOnWhite},
    {"Msg", 9, 281, 543, 17, "Msg", "Arial", 14, false, clBlack, kOnWhite},
    {"btnreplay", 261, 352, 119, 20, "Replay Message", "MS Sans Serif", 12, true, clBlack, kPlain},
    {"ProgressBar1", 0, kClientHeight - kProgressHeight, kClientWidth, kProgressHeight, "", nullptr, 0, false, clBlack,
     kPlain},
    {"Memo1", 8, 23, 528, 234, "", "MS Sans Serif", 13, false, clBlack, kPlain},
    {"ScrollBar1", 536, 33, 17, 208, "", nullptr, 0, false, clBlack, kPlain},
    {"MediaPlayer1", 216, 0, 253, 30, "", nullptr, 0, false, clBlack, kPlain},
    {"drv", 420, 315, 135, 19, "", nullptr, 0, false, clBlack, kPlain},
    // In the place of Label2, whose request is met once the run starts.
    {"ProgressText", 4, 256, 540, 16, "", "Arial", 13, true, clBlack, kTransparent | kCentred},
};

const TControlDesign* DesignOf(const std::string& name) {
    for (const TControlDesign& design : kDesign)
        if (name == design.Name) return &design;
    return nullptr;
}

}  // namespace

TForm1::TForm1(TApplication& application, bool unattended)
    : TForm(application, "Form1"),
      Image1(*this, "Image1"),
      SpeedButton1(*this, "SpeedButton1"),
      SpeedButton2(*this, "SpeedButton2"),
      SpeedButton3(*this, "SpeedButton3"),
      SpeedButton4(*this, "SpeedButton4"),
      Label1(*this, "Label1"),
      Banner(*this, "Banner"),
      Label2(*this, "Label2"),
      Label3(*this, "Label3"),
      Label4(*this, "Label4"),
      Msg(*this, "Msg"),
      btnreplay(*this, "btnreplay"),
      ProgressBar1(*this, "ProgressBar1"),
      Memo1(*this, "Memo1"),
      ScrollBar1(*this, "ScrollBar1"),
      MediaPlayer1(*this, "MediaPlayer1"),
      drv(*this, "drv"),
      ProgressText(*this, "ProgressText"),
      ShortcutLink1(*this),
      imgio(application),
      unattended_(unattended) {
    LayOut();
    Connect();
}

TForm1::~TForm1() { RemoveWorkFolder(); }

void TForm1::LayOut() {
    // The design is in pixels at 96 per inch: every place, size and font
    // grows with the display's resolution, and the pictures stretch with it.
    SetClientSize(Scaled(kClientWidth), Scaled(kClientHeight));
    BorderStyle = TBorderStyle::None;
    Color = clBtnFace;
    Font = TFont{"MS Sans Serif", Scaled(11), false, clBlack};

    for (TControl* control : Controls()) {
        const TControlDesign* design = DesignOf(control->Name());
        if (!design) continue;
        control->SetBounds(Scaled(design->Left), Scaled(design->Top), Scaled(design->Width), Scaled(design->Height));
        control->SetCaption(design->Caption);
        TFont font = Font;
        if (design->FontName)
            font = TFont{design->FontName, Scaled(design->FontHeight), design->Bold, design->FontColor};
        control->SetFont(font);
        control->SetTransparent((design->Look & kTransparent) != 0);
        if (design->Look & kOnWhite) control->SetColor(clWhite);
        if (design->Look & kCentred) static_cast<TLabel*>(control)->SetAlignment(TAlignment::Center);
    }

    // A distributor's build carries its own name in the heading.
    Label3.SetCaption(ProductHeading());
    Image1.SetAlign(TAlign::Client);
    Image1.SetStretch(true);
    SpeedButton1.SetEnabled(false);
    SpeedButton3.GlyphResource = "GLYPH_MINIMISE";
    SpeedButton4.GlyphResource = "GLYPH_CLOSE";
    // The glyph buttons lie beyond the window's right edge: Tab skips them.
    // Everything a user acts on is reached in reading order.
    SpeedButton3.TabStop = false;
    SpeedButton4.TabStop = false;
    SetTabOrder({&Memo1, &ScrollBar1, &drv, &SpeedButton1, &SpeedButton2, &btnreplay});
    Banner.SetCursor(TControlCursor::HandPoint);
    Banner.SetShowHint(true);
    // The banner keeps its design size in inches: drawn as it is at 96 per
    // inch, stretched with the window on a finer display.
    Banner.SetStretch(Scaled(96) != 96);
    Application().Host().LoadPictureResource("BANNER", Banner.Picture());
    ProgressBar1.SetRange(0, 100);
    ProgressBar1.SetVisible(false);
    ProgressBar1.SetAlign(TAlign::Bottom);
    ProgressText.SetVisible(false);
    Memo1.WordWrap = true;
    Memo1.ScrollBars = false;
    Memo1.ReadOnly = false;
    ScrollBar1.SetPageSize(0);
    ScrollBar1.SmallChange = 1;
    ScrollBar1.LargeChange = 1;
    MediaPlayer1.SetVisible(false);
    imgio.StreamHeaders = false;
    imgio.Target = &Image1.Picture();

    // The payload run's extractor: folders recreated, every existing file
    // replaced, read-only ones too, and the window kept live.
    BatchUnZip1.RecreateDirs = true;
    BatchUnZip1.OverwriteMode = Always;
    BatchUnZip1.IncompleteZipMode = izAssumeBad;
    BatchUnZip1.ReplaceReadOnly = true;
    BatchUnZip1.RetainAttributes = true;
    BatchUnZip1.DoProcessMessages = true;
    BatchUnZip1.UI = &Application().Host().BatchUI();
    BatchUnZip2.UI = &Application().Host().BatchUI();
    ShortcutLink1.SetHotKey(" ");
    ShortcutLink1.IconNumber = 0;

    // Until start-up reads the slot, the banner opens the built-in address.
    bannerAddress_ = DistributorWebAddress();
}

void TForm1::Connect() {
    OnCreate = [this](TObject& sender) { FormCreate(sender); };
    OnClose = [this](TObject& sender, TCloseAction& action) { FormClose(sender, action); };
    ScrollBar1.OnScroll = [this](TObject& sender, TScrollCode code, int& pos) { ScrollBar1Scroll(sender, code, pos); };
    Memo1.OnScroll = [this](TObject& sender) { Memo1Scroll(sender); };
    SpeedButton1.OnClick = [this](TObject& sender) { SpeedButton1Click(sender); };
    SpeedButton2.OnClick = [this](TObject& sender) { SpeedButton2Click(sender); };
    SpeedButton3.OnClick = [this](TObject& sender) { SpeedButton3Click(sender); };
    SpeedButton4.OnClick = [this](TObject& sender) { SpeedButton4Click(sender); };
    Label4.OnClick = [this](TObject& sender) { Label4Click(sender); };
    drv.OnChange = [this](TObject& sender) { drvChange(sender); };
    Banner.OnClick = [this](TObject& sender) { OpenWebsite(sender); };
    btnreplay.OnClick = [this](TObject& sender) { btnreplayClick(sender); };
    BatchUnZip1.OnStartUnZip = [this](TBatchUnZip& sender, int index, std::string& name, bool& skip) {
        BatchUnZip1StartUnZip(sender, index, name, skip);
    };
    BatchUnZip1.OnTotalPercentDone = [this](TBatchUnZip& sender, int percent) {
        BatchUnZip1TotalPercentDone(sender, percent);
    };
    BatchUnZip1.OnSkippingFile = [this](TBatchUnZip& sender, TSkipReason reason, const std::string& name, int,
                                        bool& retry) { BatchUnZip1SkippingFile(sender, reason, name, retry); };
    BatchUnZip1.OnBadCRC = [this](TBatchUnZip& sender, int32_t, int32_t, int index) {
        BatchUnZip1BadCRC(sender, index);
    };
    BatchUnZip1.OnFilePercentDone = [this](TBatchUnZip& sender, int percent) {
        BatchUnZip1FilePercentDone(sender, percent);
    };
    BatchUnZip1.OnEndUnZip = [this](TBatchUnZip& sender, int index, const std::string& name) {
        BatchUnZip1EndUnZip(sender, index, name);
    };
}

std::string TForm1::ExeFolder() const { return FolderOf(Application().ExeName()); }

