// Member spans and the overlap check.
#include "archive/format/member_spans.h"

#include <algorithm>
#include <limits>

namespace {

// The most one read of local headers takes in.
constexpr uint64_t kPieceSize = 256 * 1024;
// Headers this close to the one before come in the same read: the bytes
// between them cost less than another call into the system.
constexpr uint64_t kNearby = 16 * 1024;
// No file reaches this far; a header said to lie beyond it is not read.
constexpr uint64_t kFarthest = std::numeric_limits<int64_t>::max() / 4;

}  // namespace

TMemberSpan SpanFromLocalHeader(int64_t offset, const TZipLocalFileHeader& header, uint64_t compressedSize,
                                size_t index) {
    return {offset,
            offset + kLocalHeaderSize + header.NameLength + header.ExtraLength + static_cast<int64_t>(compressedSize),
            index};
}

std::vector<TMemberSpan> ReadMemberSpans(std::vector<TMemberPlace> places, const TReadAt& readAt) {
    std::sort(places.begin(), places.end(),
              [](const TMemberPlace& a, const TMemberPlace& b) { return a.Offset < b.Offset; });
    std::vector<TMemberSpan> spans;
    spans.reserve(places.size());
    std::vector<uint8_t> piece;
    for (size_t first = 0; first < places.size();) {
        const uint64_t start = places[first].Offset;
        size_t last = first;
        while (last + 1 < places.size() && places[last + 1].Offset - places[last].Offset <= kNearby &&
               places[last + 1].Offset - start <= kPieceSize - kLocalHeaderSize)
            ++last;
        const size_t next = last + 1;
        if (start > kFarthest) break;
        piece.resize(static_cast<size_t>(places[last].Offset - start) + kLocalHeaderSize);
        const int32_t got = readAt(static_cast<int64_t>(start), piece.data(), static_cast<int32_t>(piece.size()));
        const uint64_t length = got > 0 ? static_cast<uint64_t>(got) : 0;
        for (size_t i = first; i < next; ++i) {
            const uint64_t at = places[i].Offset - start;
            if (length < at || length - at < kLocalHeaderSize) break;
            TZipLocalFileHeader header;
            header.ReadFixed(piece.data() + at);
            if (!header.IsValid()) continue;
            spans.push_back(SpanFromLocalHeader(static_cast<int64_t>(places[i].Offset), header,
                                                places[i].CompressedSize, places[i].Index));
        }
        first = next;
    }
    return spans;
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
