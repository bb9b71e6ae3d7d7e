// TForm2, the closing-page window: the page goodbye.htm of the inner media
// archive qrvi.zip in an HTML view over a copy of the main window's
// background, with a "Close" button. The page and each of its pictures are
// read from the archive into one memory stream, never to disk. The
// installation run shows the window modally once; closing it, by the
// button or the close box, ends the wait.
#pragma once

#include <memory>
#include <string>

#include "archive/batch/batch_unzip.h"
#include "platform/stream.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/toolkit_html.h"
#include "platform/toolkit/toolkit_styled_button.h"

class TForm2 : public TForm {
public:
    // mainBackground: the main window's background picture control, which
    // must be loaded already; mediaArchive: the path of qrvi.zip.
    TForm2(TApplication& application, const TImage& mainBackground, std::string mediaArchive);
    ~TForm2() override;

    // Controls, in creation order.
    TImage Image1;
    THtmlView hv;
    TStyledSpeedButton CloseButton;  // "Close"

    // The inner media archive's reader.
    TBatchUnZip zip;

    void FormCreate(TObject& Sender);
    void FormShow(TObject& Sender);
    void FormDestroy(TObject& Sender);
    void CloseButtonClick(TObject& Sender);
    // Loads that member of the inner media archive as the view's page.
    void GetPageFromZip(const std::string& name);
    // OnImageRequest of hv: the picture SRC from the inner media archive.
    void thtmlonimagerequest(TObject& Sender, const std::string& SRC, TMemoryStream*& Stream);

    bool PageLoaded() const { return pageLoaded_; }
    const TMemoryStream* PageStream() const { return pageStream_.get(); }

private:
    // Extracts the member into the page stream from its start; the stream
    // then holds that member's bytes alone. False when nothing matched.
    bool ExtractToPageStream(const std::string& name);

    const TImage& mainBackground_;
    std::string mediaArchive_;
    std::unique_ptr<TMemoryStream> pageStream_;
    bool pageLoaded_ = false;
};
