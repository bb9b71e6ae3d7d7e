// The closing-page window on the headless toolkit: its design values, the
// page and its pictures taken from qrvi.zip beside the executable, loading
// once, and the two ways of closing it.
#include "app/closing_page.h"
#include "app/installer_fixture.h"

namespace {

std::string Text(const std::vector<uint8_t>* bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : "(none)";
}

}  // namespace

class ClosingPageTest : public InstallerTest {
protected:
    TForm2& StartWithMedia(const std::vector<ZipMember>& media) {
        WriteInstaller(Package(DefaultControl(), media));
        TForm1& form1 = Start();
        form2_ = &app_->CreateForm<TForm2>(form1.Image1, form1.WorkFile("qrvi.zip"));
        form1.Form2 = form2_;
        return *form2_;
    }

    // Shows the window modally; the "user" closes it inside the wait.
    void ShowAndClose(TForm2& form, bool closeBox = false) {
        host_.ModalRule = [&, closeBox](TForm& shown) {
            EXPECT_EQ(&shown, &form);
            EXPECT_TRUE(form.Visible());
            if (closeBox)
                form.Close();
            else
                form.CloseButton.Click();
        };
        form.ShowModal();
        host_.ModalRule = nullptr;
    }

    TForm2* form2_ = nullptr;
};

// A picture declared beyond the view's limit is refused from its declared
// size: nothing of it is read into memory.
TEST_F(ClosingPageTest, OversizedPictureIsNotRead) {
    const Bytes big(static_cast<size_t>(THtmlView::kMaxPictureBytes) + 1, 'x');
    TForm2& form = StartWithMedia({Sealed("goodbye.htm", "<p>page<img src=big.jpg><img src=small.jpg>"),
                                   Sealed("small.jpg", "JPEG small"), Sealed("big.jpg", big)});
    ShowAndClose(form);
    EXPECT_EQ(Text(form.hv.PictureData("small.jpg")), "JPEG small");
    EXPECT_EQ(form.hv.PictureData("big.jpg"), nullptr);
    // The last request was the small picture's; asked again for the big
    // one, the stream stays empty.
    TMemoryStream* answer = nullptr;
    form.thtmlonimagerequest(form, "big.jpg", answer);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(const_cast<TMemoryStream*>(form.PageStream())->Size(), 0);
}

TEST_F(ClosingPageTest, DesignValues) {
    TForm2& form = StartWithMedia({});
    EXPECT_EQ(form.Caption(), "Form2");
    EXPECT_EQ(form.BorderStyle, TBorderStyle::Single);
    EXPECT_TRUE(form.CloseBoxOnly);
    EXPECT_EQ(form.Color, clBtnFace);
    EXPECT_EQ(form.Left(), 10);
    EXPECT_EQ(form.Top(), 10);
    EXPECT_EQ(form.ClientWidth(), 592);
    EXPECT_EQ(form.ClientHeight(), 406);
    EXPECT_FALSE(form.Visible());

    // The main window's background, stretched over the whole window.
    EXPECT_EQ(form.Image1.Picture().Width(), form_->Image1.Picture().Width());
    EXPECT_EQ(form.Image1.Picture().Height(), form_->Image1.Picture().Height());
    EXPECT_FALSE(form.Image1.Picture().Empty());
    EXPECT_TRUE(form.Image1.Stretch());
    EXPECT_EQ((std::vector<int>{form.Image1.Left(), form.Image1.Top(), form.Image1.Width(), form.Image1.Height()}),
              (std::vector<int>{0, 0, 592, 406}));

    EXPECT_EQ((std::vector<int>{form.hv.Left(), form.hv.Top(), form.hv.Width(), form.hv.Height()}),
              (std::vector<int>{8, 8, 577, 361}));
    EXPECT_EQ(form.hv.DefBackground, clWhite);
    EXPECT_EQ(form.hv.DefFontName, "Times New Roman");
    EXPECT_EQ(form.hv.DefPreFontName, "Courier New");
    EXPECT_EQ(form.hv.HistoryMaxCount, 0);

    const TStyledSpeedButton& close = form.CloseButton;
    EXPECT_EQ((std::vector<int>{close.Left(), close.Top(), close.Width(), close.Height()}),
              (std::vector<int>{512, 376, 73, 22}));
    EXPECT_EQ(close.Caption(), "Close");
    EXPECT_EQ(close.Color(), 16187391u);
    EXPECT_EQ(close.HotColor, clYellow);
    EXPECT_EQ(close.FrameColor, clBlack);
    EXPECT_FALSE(form.PageLoaded());
    ASSERT_NE(form.PageStream(), nullptr);
}

TEST_F(ClosingPageTest, ThePageAndItsPicturesComeFromTheMediaArchiveOnce) {
    // The page is longer than any picture, so a picture's bytes must not
    // carry the page's tail.
    const std::string page = "<h2>Done</h2><img src=thanks.jpg alt=Thanks><img src=\"pics/logo.gif\">"
                             "<img src=absent.png alt=Absent><img src=b\xE4r.jpg><p>" + std::string(500, 'x') + "</p>";
    // The page is in code page 1252; the archive names its picture in the OEM one.
    TForm2& form = StartWithMedia({Sealed("goodbye.htm", page), Sealed("thanks.jpg", "JPEG picture"),
                                   Sealed("pics/logo.gif", "GIF89a logo"), Sealed("b\x84r.jpg", "JPEG bear"),
                                   Sealed("wizard.mp3", "ID3")});
    ShowAndClose(form);
    EXPECT_TRUE(form.PageLoaded());
    EXPECT_EQ(host_.ModalForms, std::vector<std::string>{"Form2"});
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{});
    ASSERT_FALSE(form.hv.Document().Body.Children.empty());
    EXPECT_EQ(form.hv.Document().Body.Children[0]->Tag, "h2");
    EXPECT_EQ(Text(form.hv.PictureData("thanks.jpg")), "JPEG picture");
    EXPECT_EQ(Text(form.hv.PictureData("pics/logo.gif")), "GIF89a logo") << "a picture in a folder of the archive";
    EXPECT_EQ(form.hv.PictureData("absent.png"), nullptr) << "no entry: no picture, its alternative text shows";
    EXPECT_EQ(Text(form.hv.PictureData("b\u00E4r.jpg")), "JPEG bear") << "a name beyond ASCII, in UTF-8 from the view";

    // A second showing keeps the page it has.
    WriteWholeFile(Work("qrvi.zip"), ArchiveOf({Sealed("goodbye.htm", "<p>another page")}));
    ShowAndClose(form, true);
    EXPECT_EQ(form.hv.Document().Body.Children[0]->Tag, "h2");
    EXPECT_EQ(host_.ModalForms.size(), 2u);
}

TEST_F(ClosingPageTest, TheCloseButtonAndTheCloseBoxEachEndTheWait) {
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Close");
        UseFolder(closeBox ? "close-box" : "close-button");
        host_.ModalForms.clear();
        TForm2& form = StartWithMedia({Sealed("goodbye.htm", "<p>Bye")});
        ShowAndClose(form, closeBox);
        EXPECT_FALSE(form.Visible());
        EXPECT_FALSE(form.Modal());
        EXPECT_EQ(host_.ModalForms, std::vector<std::string>{"Form2"});
        EXPECT_FALSE(app_->Terminated()) << "only the main window's closing ends the application";
    }
}

TEST_F(ClosingPageTest, APageInsideAFolderShowsAnEmptyPage) {
    TForm2& form = StartWithMedia({Sealed("pages/goodbye.htm", "<p>Bye")});
    EXPECT_TRUE(form_->ClosingPage()) << "the flag counts a page in a folder";
    ShowAndClose(form);
    EXPECT_TRUE(form.hv.Document().Body.Children.empty());
    EXPECT_TRUE(form.PageStream()->Bytes().empty());
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{});
}
