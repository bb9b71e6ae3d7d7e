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

// Reads up to count bytes at a position of the archive file source; returns
// how many came (0 or less outside the file). A plain function: the stub
// carries no general callable for it.
using TReadAt = int32_t (*)(void* source, int64_t position, uint8_t* buffer, int32_t count);

// The spans of the members whose local header reads at their offset; a
// member without one is left out (it fails when it is extracted). Each span
// comes in as the central directory gives it: Start the local header's
// offset, End that offset and the compressed size; the local header's fixed
// part, name and extra field are added to End. The headers are read in file
// order, and those that lie close together come in one read of up to 256 KB:
// a package of many small files costs a few large reads at start-up, not a
// seek and a read per member, and one of large files reads no more of its
// data than before. The spans come out sorted by Start.
std::vector<TMemberSpan> ReadMemberSpans(std::vector<TMemberSpan> spans, TReadAt readAt, void* source);

// The first two members, by Index, whose spans share a byte; nothing when all
// are apart. Spans may come in any order.
std::optional<std::pair<size_t, size_t>> FindOverlap(std::vector<TMemberSpan> spans);
