// THtmlView, the HTML viewer control: it takes a page from a stream, asks
// its owner for each picture the page refers to, and keeps the page's
// element tree and the pictures' bytes for its peer, which lays the page
// out (html/html_layout.h) and paints it. A click on a link opens the
// address through the shell, for web and mail addresses only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/html/html_document.h"
#include "platform/toolkit/toolkit.h"

// Answers a picture request: Stream is set to a memory stream holding the
// picture, or left null when there is none. The viewer reads the stream at
// once and does not free it.
using THtmlImageRequestEvent =
    std::function<void(TObject& Sender, const std::string& SRC, TMemoryStream*& Stream)>;

class THtmlView : public TControl {
public:
    THtmlView(TForm& owner, std::string name) : TControl(owner, TControlKind::HtmlView, std::move(name)) {}

    // Design settings.
    TColor DefBackground = clWhite;
    TColor DefFontColor = clBlack;
    std::string DefFontName = "Times New Roman";
    std::string DefPreFontName = "Courier New";
    int DefFontSize = 16;       // character height in pixels
    int HistoryMaxCount = 0;    // pages are never kept for going back
    bool BorderFollowsFocus = true;  // the frame shows whether the view has the focus

    THtmlImageRequestEvent OnImageRequest;

    // Takes the stream's whole content, from its start, as the page text,
    // with no base reference, then runs OnImageRequest once for each
    // picture the page refers to. An error of the handler ends the requests
    // and goes on to the caller; the page shows with the pictures it has.
    void LoadFromStream(TStream& stream);

    const THtmlDocument& Document() const { return document_; }
    // The bytes a picture request answered with, or null.
    const std::vector<uint8_t>* PictureData(const std::string& src) const;

    // User action: a click on a link. Opens the address through the shell
    // when it is a web or mail address (http, https, mailto); anything else
    // (files, programs, scripts, places in the page) is not followed.
    void FollowLink(const std::string& address);
    static bool IsFollowedAddress(const std::string& address);

    // Limits that keep memory bounded whatever the page: the text taken from
    // the stream, the pictures asked for, and each picture's bytes.
    static constexpr int64_t kMaxPageBytes = 256 << 10;
    static constexpr size_t kMaxPictures = 256;
    static constexpr int64_t kMaxPictureBytes = 16 << 20;

private:
    THtmlDocument document_;
    std::map<std::string, std::vector<uint8_t>> pictures_;
};
