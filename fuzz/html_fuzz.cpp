// The HTML viewer's parser, style sheets and layout together on any bytes:
// no crash, no hang, and every item inside the page it was laid out for.
// The measurer is a plain one whose widths the input's first bytes choose,
// so the layout is tried at many widths and font sizes. The same bytes are
// also read as a style sheet, a style attribute and single values, so the
// CSS reader meets them without the markup around them.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/html/html_css.h"
#include "platform/html/html_css_values.h"
#include "platform/html/html_layout.h"

namespace {

class TFuzzMeasurer : public THtmlMeasurer {
public:
    explicit TFuzzMeasurer(int characterWidth) : characterWidth_(characterWidth) {}
    int TextWidth(const THtmlFont& font, std::string_view text) override {
        return static_cast<int>(std::min<size_t>(text.size(), 1 << 20)) * (font.Size * characterWidth_ / 16);
    }
    THtmlFontMetrics Metrics(const THtmlFont& font) override { return {font.Size - font.Size / 4, font.Size / 4}; }
    std::optional<THtmlSize> PictureSize(const std::string& src) override {
        // Pictures whose name starts with a digit exist, sized by their name.
        if (src.empty() || src[0] < '0' || src[0] > '9') return std::nullopt;
        return THtmlSize{(src[0] - '0') * 37, static_cast<int>(src.size()) * 11};
    }

private:
    int characterWidth_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int width = 1 + data[0] * 4;
    TFuzzMeasurer measurer(data[1] % 24);
    const std::string_view markup(reinterpret_cast<const char*>(data + 2), size - 2);
    const THtmlDocument document = ParseHtml(markup);
    const THtmlLayout layout = LayOutHtml(document, width, measurer);
    for (const THtmlItem& item : layout.Items) {
        if (item.Width < 0 || item.Height < 0 || item.Top > layout.Height) std::abort();
        if (item.Kind == THtmlItem::TKind::Text && (item.Font < 0 || static_cast<size_t>(item.Font) >= layout.Fonts.size()))
            std::abort();
        if (item.Link >= static_cast<int>(layout.Links.size())) std::abort();
    }
    HtmlPictureSources(document);

    TCssStyleSheet sheet;
    ParseCssStyleSheet(markup, sheet);
    if (sheet.Rules.size() > kCssMaxRules) std::abort();
    for (const TCssDeclaration& declaration : ParseCssDeclarations(markup)) {
        ParseCssColor(declaration.Value);
        ParseCssLength(declaration.Value, 16, 16);
        if (const auto size = ParseCssFontSize(declaration.Value, 16, 16); size && (*size < 1 || *size > kCssMaxFontSize))
            std::abort();
        ParseCssFontFamilies(declaration.Value);
    }
    const std::vector<const THtmlNode*> path{&document.Body};
    CssCascade(sheet, path, {});
    return 0;
}
