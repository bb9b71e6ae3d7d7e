// The block routines under Inflate: one per Deflate block type, the reading
// of a dynamic block's code lengths, and the symbol loop that all compressed
// blocks share. Internal to the decoder; callers use Inflate.
#pragma once

#include <cstdint>

#include "archive/inflate/huffman.h"
#include "archive/inflate/inflate_bits.h"
#include "archive/inflate/inflate_window.h"

// The three trees of a dynamic block. A run keeps one set, and each dynamic
// block builds its trees in it afresh and is done with them when it ends; the
// tables are thus allocated once per run, not once per block.
struct TDynamicTrees {
    explicit TDynamicTrees(bool deflate64);
    THuffmanDecodeTree codeLengths;
    THuffmanDecodeTree literals;
    THuffmanDecodeTree distances;
};

void InflateStoredBlock(TInBitStream& bits, TInflateWindow& window);
void InflateFixedBlock(TInBitStream& bits, TInflateWindow& window, bool deflate64);
void InflateDynamicBlock(TInBitStream& bits, TInflateWindow& window, bool deflate64, TDynamicTrees& trees);
// Read count literal/length and distance code lengths into lengths (which
// holds at least count zeros).
void ReadLitDistCodeLengths(TInBitStream& bits, const THuffmanDecodeTree& codeLengthTree, uint8_t* lengths,
                            int count);
// Decode literals and matches up to the end-of-block symbol.
void DecodeData(TInBitStream& bits, TInflateWindow& window, const THuffmanDecodeTree& literalTree, bool deflate64,
                const THuffmanDecodeTree& distanceTree);

// For tests and fuzzing: the way symbols go. Step sends every symbol through
// the bit input's operations one by one, so a run can be compared with one
// that took the fast path; NarrowFast runs the fast path with the 32-bit
// accumulator of 32-bit processors on any machine. Change it only while no
// run is active.
enum class TInflatePath { Fast, NarrowFast, Step };
void SetInflatePath(TInflatePath path);
