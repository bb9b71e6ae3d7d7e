// Where each member's bytes lie in the archive file, and the check that no two
// members share any: an archive whose central directory points many members
// at the same compressed data expands it many times over (a "zip bomb").
// Both archive faces refuse such an archive before they extract anything.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "archive/format/zip_records.h"

// One member's local header and data: [Start, End) in the file.
struct TMemberSpan {
    int64_t Start = 0;  // the local header's offset
    int64_t End = 0;    // just past the member's data
    size_t Index = 0;   // the caller's number for the member
};

// The span of a member from its local header's fixed part (signature not
// checked here) and the compressed size the catalogue gives.
TMemberSpan SpanFromLocalHeader(int64_t offset, const TZipLocalFileHeader& localHeader, uint64_t compressedSize,
                                size_t index);

// The first two members, by Index, whose spans share a byte; nothing when all
// are apart. Spans may come in any order.
std::optional<std::pair<size_t, size_t>> FindOverlap(std::vector<TMemberSpan> spans);
