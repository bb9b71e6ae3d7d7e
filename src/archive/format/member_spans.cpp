// Member spans and the overlap check.
#include "archive/format/member_spans.h"

#include <algorithm>


TMemberSpan SpanFromLocalHeader(int64_t offset, const TZipLocalFileHeader& header, uint64_t compressedSize,
                                size_t index) {
    return {offset,
            offset + kLocalHeaderSize + header.NameLength + header.ExtraLength + static_cast<int64_t>(compressedSize),
            index};
}

std::optional<std::pair<size_t, size_t>> FindOverlap(std::vector<TMemberSpan> spans) {
    std::sort(spans.begin(), spans.end(),
              [](const TMemberSpan& a, const TMemberSpan& b) { return a.Start < b.Start; });
    // In file order each member must end before the next one begins. A span
    // is never empty (its header alone has 30 bytes), so two members that
    // begin at the same offset overlap too.
    for (size_t i = 1; i < spans.size(); ++i) {
        if (spans[i - 1].End > spans[i].Start) {
            const auto pair = std::minmax(spans[i - 1].Index, spans[i].Index);
            return std::make_pair(pair.first, pair.second);
        }
    }
    return std::nullopt;
}
