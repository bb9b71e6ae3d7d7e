// The text list: splitting text into lines and reading a file's first line.
#include "platform/string_list.h"

#include <algorithm>

#include "platform/file_stream.h"

// The reference points into the list itself, so it holds only until the lines are next changed or
// replaced.
const std::string& TStringList::operator[](int index) const {
    if (index < 0 || index >= Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    return lines_[static_cast<size_t>(index)];
}

std::vector<std::string> SplitTextLines(const std::string& text) {
    std::vector<std::string> lines;
    // Without a NUL, find gives npos, the largest value, and min picks the text's size.
    const std::string::size_type end = std::min(text.find('\0'), text.size());
    std::string::size_type start = 0;
    std::string::size_type at = 0;
    while (at < end) {
        const char c = text[at];
        if (c != '\r' && c != '\n') {
            ++at;
            continue;
        }
        // A break right after another gives an empty line: "a\r\n\nb" becomes "a", "" and "b".
        lines.push_back(text.substr(start, at - start));
        ++at;
        // Takes CR LF as one break. The test against end keeps an LF beyond the cut from being
        // looked at.
        if (c == '\r' && at < end && text[at] == '\n') ++at;
        start = at;
    }
    // A final line without a break counts; a trailing break adds nothing.
    if (start < end) lines.push_back(text.substr(start, end - start));
    return lines;
}

void TStringList::LoadFromStream(TStream& stream) {
    const int64_t left = stream.Size() - stream.Position();
    // A position past the end makes left negative; it counts as 0 and the list ends up empty.
    std::string text(static_cast<size_t>(left > 0 ? left : 0), '\0');
    if (!text.empty()) stream.ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
    // Assigned only after the read, so a read that raises leaves the old lines in place.
    lines_ = SplitTextLines(text);
}

void TStringList::SetText(const std::string& text) { lines_ = SplitTextLines(text); }

std::string TStringList::Text() const {
    std::string text;
    for (const std::string& line : lines_) text += line + "\r\n";
    return text;
}

// Loads and splits the whole file, then returns a copy of the line, as the list dies with this
// call.
std::string ReadFirstLine(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    TStringList lines;
    lines.LoadFromStream(file);
    return lines.Count() > 0 ? lines[0] : std::string();
}
