// Member spans and the overlap check.
#include "archive/format/member_spans.h"

#include <algorithm>
#include <limits>

namespace {

// The most one read of local headers takes in.
constexpr int64_t kPieceSize = 256 * 1024;
// Headers this close to the one before come in the same read: the bytes
// between them cost less than another call into the system.
constexpr int64_t kNearby = 16 * 1024;
// No file reaches this far; a header said to lie beyond it is not read.
constexpr int64_t kFarthest = std::numeric_limits<int64_t>::max() / 4;

// One sort for both steps: the spans come out of the reading in this order.
struct TByStart {
    bool operator()(const TMemberSpan& a, const TMemberSpan& b) const { return a.Start < b.Start; }
};
void SortByStart(std::vector<TMemberSpan>& spans) { std::sort(spans.begin(), spans.end(), TByStart()); }

}  // namespace

std::vector<TMemberSpan> ReadMemberSpans(std::vector<TMemberSpan> spans, TReadAt readAt, void* source) {
    SortByStart(spans);
    std::vector<TMemberSpan> read;
    read.reserve(spans.size());
    std::vector<uint8_t> piece;
    for (size_t first = 0; first < spans.size();) {
        const int64_t start = spans[first].Start;
        // A header before the file or beyond any file is not read.
        if (start < 0 || start > kFarthest) {
            ++first;
            continue;
        }
        size_t last = first;
        while (last + 1 < spans.size() && spans[last + 1].Start - spans[last].Start <= kNearby &&
               spans[last + 1].Start - start <= kPieceSize - kLocalHeaderSize)
            ++last;
        piece.resize(static_cast<size_t>(spans[last].Start - start) + kLocalHeaderSize);
        const int32_t got = readAt(source, start, piece.data(), static_cast<int32_t>(piece.size()));
        const int64_t length = std::max<int32_t>(got, 0);
        for (size_t i = first; i <= last; ++i) {
            const int64_t at = spans[i].Start - start;
            if (length - at < kLocalHeaderSize) break;
            TZipLocalFileHeader header;
            header.ReadFixed(piece.data() + at);
            if (!header.IsValid()) continue;
            // Unsigned, so that a hostile size wraps rather than overflows.
            read.push_back({spans[i].Start,
                            static_cast<int64_t>(static_cast<uint64_t>(spans[i].End) + kLocalHeaderSize +
                                                 header.NameLength + header.ExtraLength),
                            spans[i].Index});
        }
        first = last + 1;
    }
    return read;
}

std::optional<std::pair<size_t, size_t>> FindOverlap(std::vector<TMemberSpan> spans) {
    SortByStart(spans);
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
