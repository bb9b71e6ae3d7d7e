// The HTML viewer control's portable part: taking the page and its
// pictures, and following links.
#include "platform/toolkit/toolkit_html.h"

#include <algorithm>

#include "platform/html/html_layout.h"
#include "platform/toolkit/toolkit_host.h"
#include "platform/web_address.h"

namespace {

// Up to limit bytes of the stream from its start.
std::vector<uint8_t> ReadFromStart(TStream& stream, int64_t limit) {
    stream.SetPosition(0);
    const int64_t size = std::clamp<int64_t>(stream.Size(), 0, limit);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

// A link's address as the page writes it may have blanks around it.
std::string Trimmed(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t\r\n");
    const size_t end = text.find_last_not_of(" \t\r\n");
    return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}

}  // namespace

void THtmlView::LoadFromStream(TStream& stream) {
    const std::vector<uint8_t> page = ReadFromStart(stream, kMaxPageBytes);
    document_ = ParseHtml(std::string_view(reinterpret_cast<const char*>(page.data()), page.size()));
    pictures_.clear();
    // The peer shows the page however the requests end.
    struct TShowAtEnd {
        THtmlView& view;
        ~TShowAtEnd() { view.Changed(TChange::Lines); }
    } show{*this};
    if (!OnImageRequest) return;
    std::vector<std::string> sources = HtmlPictureSources(document_);
    if (sources.size() > kMaxPictures) sources.resize(kMaxPictures);
    for (const std::string& src : sources) {
        TMemoryStream* answer = nullptr;
        OnImageRequest(*this, src, answer);
        if (answer && answer->Size() <= kMaxPictureBytes) pictures_[src] = ReadFromStart(*answer, kMaxPictureBytes);
    }
}

const std::vector<uint8_t>* THtmlView::PictureData(const std::string& src) const {
    const auto found = pictures_.find(src);
    return found == pictures_.end() ? nullptr : &found->second;
}

bool THtmlView::IsFollowedAddress(const std::string& address) { return IsOpenableAddress(Trimmed(address)); }

void THtmlView::FollowLink(const std::string& address) {
    if (!Enabled() || !Visible() || !IsFollowedAddress(address)) return;
    Application().ShellOpen(&Owner(), Trimmed(address), "", "", swShow);
}
