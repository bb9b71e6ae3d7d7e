// The markup reader: a tokenizer for tags, comments and text, and a tree
// builder that keeps a stack of open elements and applies the few rules
// that make everyday HTML nest (a block closes an open paragraph, a list
// item closes the previous one, table parts close their siblings). It never
// fails and reads every byte once.
#include <algorithm>
#include <iterator>

#include "platform/ascii_case.h"
#include "platform/html/html_document.h"

namespace {

// How the tree builder treats a tag.
enum TTagFlag : unsigned {
    kVoid = 1,          // has no content and no end tag (<br>, <img>)
    kClosesP = 2,       // starting it ends an open paragraph
    kRawSkipped = 4,    // its content is not markup and is not shown
    kHeading = 8,       // starting one ends an open heading
    kListItem = 16,     // <li>: ends the open item of its list
    kDefinition = 32,   // <dt>, <dd>: end the open one of their list
    kTableRow = 64,     // <tr>
    kTableCell = 128,   // <td>, <th>
    kTableSection = 256,  // <thead>, <tbody>, <tfoot>
    kIgnored = 512,     // the tag itself is dropped (<html>, <head>, <body>)
};

struct TTagRule {
    const char* Tag;
    unsigned Flags;
};

constexpr TTagRule kTagRules[] = {
    {"br", kVoid}, {"img", kVoid}, {"hr", kVoid | kClosesP}, {"meta", kVoid}, {"link", kVoid},
    {"input", kVoid}, {"area", kVoid}, {"base", kVoid}, {"col", kVoid}, {"param", kVoid}, {"wbr", kVoid},
    {"embed", kVoid}, {"source", kVoid}, {"basefont", kVoid},
    {"script", kRawSkipped}, {"style", kRawSkipped}, {"title", kRawSkipped}, {"textarea", kRawSkipped},
    {"p", kClosesP}, {"div", kClosesP}, {"center", kClosesP}, {"blockquote", kClosesP}, {"pre", kClosesP},
    {"ul", kClosesP}, {"ol", kClosesP}, {"dl", kClosesP}, {"table", kClosesP}, {"address", kClosesP},
    {"form", kClosesP},
    {"h1", kClosesP | kHeading}, {"h2", kClosesP | kHeading}, {"h3", kClosesP | kHeading},
    {"h4", kClosesP | kHeading}, {"h5", kClosesP | kHeading}, {"h6", kClosesP | kHeading},
    {"li", kClosesP | kListItem}, {"dt", kClosesP | kDefinition}, {"dd", kClosesP | kDefinition},
    {"tr", kTableRow}, {"td", kTableCell}, {"th", kTableCell},
    {"thead", kTableSection}, {"tbody", kTableSection}, {"tfoot", kTableSection},
    {"html", kIgnored}, {"head", kIgnored}, {"body", kIgnored},
};

unsigned FlagsOf(std::string_view tag) {
    for (const TTagRule& rule : kTagRules)
        if (tag == rule.Tag) return rule.Flags;
    return 0;
}

// Table parts by rank: an end tag crosses open table parts of lower rank
// only, so a stray </b> inside a cell never closes the cell, while
// </table> closes its rows and cells.
int TableRank(std::string_view tag) {
    if (tag == "table") return 4;
    const unsigned flags = FlagsOf(tag);
    if (flags & kTableSection) return 3;
    if (flags & kTableRow) return 2;
    if (flags & kTableCell || tag == "caption") return 1;
    return 0;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
std::string LowerCopy(std::string_view text);

// Whether a document type (in lower case, from "<!doctype") leaves the page
// to the compatible reading: today's "<!DOCTYPE html>", the strict and XHTML
// ones, and the transitional ones that name their definition do not.
bool IsQuirksDocumentType(const std::string& declaration) {
    std::string words;
    for (const char c : declaration.substr(9))
        if (!IsSpace(c) || (!words.empty() && words.back() != ' ')) words += IsSpace(c) ? ' ' : c;
    while (!words.empty() && words.back() == ' ') words.pop_back();
    if (words == "html") return false;
    if (words.find("xhtml") != std::string::npos || words.find("strict") != std::string::npos) return false;
    if (words.find("transitional") != std::string::npos) return words.find("http://www.w3.org/tr/") == std::string::npos;
    return words.find("html 4") == std::string::npos;
}
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
std::string LowerCopy(std::string_view text) { return LowerAscii(std::string(text)); }

struct TTag {
    std::string Name;  // lower case
    bool End = false;
    bool SelfClosing = false;
    std::vector<std::pair<std::string, std::string>> Attributes;
};

class TParser {
public:
    explicit TParser(std::string_view text) : in_(text) {
        document_.Body.Tag = "body";
        open_.push_back(&document_.Body);
    }

    THtmlDocument Run() {
        while (at_ < in_.size()) {
            if (in_[at_] == '<' && ReadMarkup()) continue;
            const size_t next = in_.find('<', at_ + 1);
            const size_t end = next == std::string_view::npos ? in_.size() : next;
            AddText(in_.substr(at_, end - at_));
            at_ = end;
        }
        return std::move(document_);
    }

private:
    // At a '<': a comment, a declaration, or a tag. False when the '<' is
    // plain text.
    bool ReadMarkup() {
        const std::string_view rest = in_.substr(at_);
        if (rest.starts_with("<!--")) {
            const size_t end = in_.find("-->", at_ + 4);
            at_ = end == std::string_view::npos ? in_.size() : end + 3;
            return true;
        }
        if (rest.size() >= 2 && (rest[1] == '!' || rest[1] == '?')) {
            const size_t end = in_.find('>', at_);
            const std::string declaration = LowerCopy(in_.substr(at_, end == std::string_view::npos ? 4096 : end - at_));
            if (declaration.starts_with("<!doctype")) document_.Quirks = IsQuirksDocumentType(declaration);
            at_ = end == std::string_view::npos ? in_.size() : end + 1;
            return true;
        }
        const bool end = rest.size() >= 2 && rest[1] == '/';
        const size_t nameAt = at_ + (end ? 2 : 1);
        if (nameAt >= in_.size() || !IsLetter(in_[nameAt])) return false;
        TTag tag;
        tag.End = end;
        at_ = nameAt;
        ReadTag(tag);
        if (tag.End)
            EndTag(tag.Name);
        else
            StartTag(std::move(tag));
        return true;
    }

    // The tag's name and attributes up to and past its '>'; a tag cut off
    // by the end of the page is read as far as it goes.
    void ReadTag(TTag& tag) {
        const size_t nameStart = at_;
        while (at_ < in_.size() && !IsSpace(in_[at_]) && in_[at_] != '>' && in_[at_] != '/') ++at_;
        tag.Name = LowerCopy(in_.substr(nameStart, at_ - nameStart));
        while (at_ < in_.size()) {
            const char c = in_[at_];
            if (c == '>') {
                ++at_;
                return;
            }
            if (IsSpace(c)) {
                ++at_;
                continue;
            }
            if (c == '/') {
                ++at_;
                tag.SelfClosing = at_ < in_.size() && in_[at_] == '>';
                continue;
            }
            ReadAttribute(tag);
        }
    }

    void ReadAttribute(TTag& tag) {
        const size_t nameStart = at_;
        ++at_;  // the first character belongs to the name, even an '='
        while (at_ < in_.size() && !IsSpace(in_[at_]) && in_[at_] != '>' && in_[at_] != '/' && in_[at_] != '=') ++at_;
        std::string name = LowerCopy(in_.substr(nameStart, at_ - nameStart));
        size_t look = at_;
        while (look < in_.size() && IsSpace(in_[look])) ++look;
        std::string value;
        if (look < in_.size() && in_[look] == '=') {
            at_ = look + 1;
            while (at_ < in_.size() && IsSpace(in_[at_])) ++at_;
            if (at_ < in_.size() && (in_[at_] == '"' || in_[at_] == '\'')) {
                const char quote = in_[at_];
                const size_t end = in_.find(quote, at_ + 1);
                const size_t stop = end == std::string_view::npos ? in_.size() : end;
                value = DecodeCharacterReferences(in_.substr(at_ + 1, stop - at_ - 1));
                at_ = end == std::string_view::npos ? in_.size() : end + 1;
            } else {
                const size_t start = at_;
                while (at_ < in_.size() && !IsSpace(in_[at_]) && in_[at_] != '>') ++at_;
                value = DecodeCharacterReferences(in_.substr(start, at_ - start));
            }
        }
        // The first of repeated attributes counts.
        for (const auto& attribute : tag.Attributes)
            if (attribute.first == name) return;
        tag.Attributes.emplace_back(std::move(name), std::move(value));
    }

    THtmlNode& Current() { return *open_.back(); }

    void AddText(std::string_view raw) {
        if (raw.empty()) return;
        THtmlNode& parent = Current();
        if (parent.Children.empty() || !parent.Children.back()->IsText()) {
            parent.Children.push_back(std::make_unique<THtmlNode>());
        }
        parent.Children.back()->Text += DecodeCharacterReferences(raw);
    }

    // The index in the open stack of the nearest open element named tag
    // that an end tag (or an implied end) of that name may reach; 0 (the
    // body, which is never closed) when there is none.
    size_t FindOpen(std::string_view tag) const {
        const int rank = TableRank(tag);
        for (size_t i = open_.size() - 1; i > 0; --i) {
            if (open_[i]->Tag == tag) return i;
            if (TableRank(open_[i]->Tag) >= std::max(rank, 1)) return 0;
            // A list item or definition never reaches past its own list.
            if ((FlagsOf(tag) & (kListItem | kDefinition)) &&
                (open_[i]->Tag == "ul" || open_[i]->Tag == "ol" || open_[i]->Tag == "dl"))
                return 0;
        }
        return 0;
    }

    void CloseThrough(size_t index) {
        if (index > 0) open_.resize(index);
    }

    void StartTag(TTag tag) {
        const unsigned flags = FlagsOf(tag.Name);
        if (flags & kRawSkipped) {
            const std::string_view content = SkipRawText(tag.Name);
            if (tag.Name == "style") document_.StyleSheets.emplace_back(content);
            return;
        }
        if (flags & kIgnored) {
            if (tag.Name == "body" && document_.Body.Attributes.empty()) document_.Body.Attributes = tag.Attributes;
            return;
        }
        if (flags & kClosesP) CloseThrough(FindOpen("p"));
        if (flags & kHeading)
            for (const char* heading : {"h1", "h2", "h3", "h4", "h5", "h6"})
                if (Current().Tag == heading) CloseThrough(open_.size() - 1);
        if (flags & kListItem) CloseThrough(FindOpen("li"));
        if (flags & kDefinition) {
            CloseThrough(FindOpen("dt"));
            CloseThrough(FindOpen("dd"));
        }
        if (flags & (kTableRow | kTableSection)) {
            CloseThrough(FindOpen("td"));
            CloseThrough(FindOpen("th"));
            CloseThrough(FindOpen("tr"));
        }
        if (flags & kTableSection)
            for (const char* section : {"thead", "tbody", "tfoot"}) CloseThrough(FindOpen(section));
        if (flags & kTableCell) {
            CloseThrough(FindOpen("td"));
            CloseThrough(FindOpen("th"));
        }

        auto node = std::make_unique<THtmlNode>();
        node->Tag = std::move(tag.Name);
        node->Attributes = std::move(tag.Attributes);
        THtmlNode* element = node.get();
        Current().Children.push_back(std::move(node));
        // Past the depth limit an element stays empty and its content goes
        // to the deepest open one, which bounds every walk over the tree.
        if (!(flags & kVoid) && !tag.SelfClosing && open_.size() < kHtmlMaxDepth) open_.push_back(element);
    }

    void EndTag(const std::string& name) {
        if (name == "br") {
            // Browsers read </br> as <br>.
            StartTag(TTag{"br", false, true, {}});
            return;
        }
        CloseThrough(FindOpen(name));
    }

    // Skips the content of a raw-text element up to its end tag; returns
    // the content.
    std::string_view SkipRawText(const std::string& name) {
        const std::string closing = "</" + name;
        const size_t start = at_;
        for (size_t at = at_; at < in_.size(); ++at) {
            if (in_[at] != '<' || in_.size() - at < closing.size()) continue;
            if (LowerCopy(in_.substr(at, closing.size())) != closing) continue;
            const size_t after = at + closing.size();
            if (after < in_.size() && !IsSpace(in_[after]) && in_[after] != '>' && in_[after] != '/') continue;
            const size_t end = in_.find('>', after);
            at_ = end == std::string_view::npos ? in_.size() : end + 1;
            return in_.substr(start, at - start);
        }
        at_ = in_.size();
        return in_.substr(start);
    }

    std::string_view in_;
    size_t at_ = 0;
    THtmlDocument document_;
    std::vector<THtmlNode*> open_;
};

}  // namespace

const std::string* THtmlNode::Attribute(std::string_view name) const {
    for (const auto& attribute : Attributes)
        if (attribute.first == name) return &attribute.second;
    return nullptr;
}

THtmlDocument ParseHtml(std::string_view page) {
    const std::string text = HtmlPageText(page);
    return TParser(text).Run();
}
