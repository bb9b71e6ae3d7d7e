// Inflate: the entry of the decoder and its block routines. It sets up the
// optional decryption, the bit input and the output window, runs one block
// routine per Deflate block, and turns internal errors into EInflateError.
#include "archive/inflate/inflate.h"

#include <optional>

#include "archive/format/archive_errors.h"
#include "archive/decrypt/decrypt.h"
#include "archive/inflate/inflate_blocks.h"
#include "archive/inflate/inflate_error.h"
#include "archive/inflate/inflate_tables.h"
#include "platform/little_endian.h"

void InflateFail(const char* text) { throw EInternalInflateError(text); }

namespace {

// What the symbols of the literal/length and distance codes mean in a mode.
THuffmanDecodeTree::TAlphabet LiteralAlphabet(bool deflate64) {
    return deflate64 ? THuffmanDecodeTree::TAlphabet::Deflate64 : THuffmanDecodeTree::TAlphabet::Deflate;
}
THuffmanDecodeTree::TAlphabet DistanceAlphabet(bool deflate64) {
    return deflate64 ? THuffmanDecodeTree::TAlphabet::Deflate64Distance
                     : THuffmanDecodeTree::TAlphabet::DeflateDistance;
}

// The fixed literal/length and distance codes of one mode, built when the
// program starts and only read afterwards.
struct TFixedTrees {
    THuffmanDecodeTree literals;
    THuffmanDecodeTree distances;

    explicit TFixedTrees(bool deflate64)
        : literals(LiteralAlphabet(deflate64), kFixedLiteralAlphabet),
          distances(DistanceAlphabet(deflate64), kFixedDistanceAlphabet) {
        uint8_t lengths[kFixedLiteralAlphabet];
        for (int i = 0; i < kFixedLiteralAlphabet; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        literals.Build(lengths, 0, kFixedLiteralAlphabet);
        for (int i = 0; i < kFixedDistanceAlphabet; ++i) lengths[i] = 5;
        distances.Build(lengths, 0, kFixedDistanceAlphabet);
    }
};

const TFixedTrees gFixedTrees[2] = {TFixedTrees(false), TFixedTrees(true)};

// A dynamic block's code must fill the code space. RFC 1951 lets the distance
// code have no code at all or a single one-bit code; the same is taken from
// the literal/length code (an empty one fails at its first symbol). The
// code-length code may be empty (it then fails at its first symbol) but is
// otherwise complete.
void CheckCodeSpace(TCodeSpace space, bool singleBitCodeAllowed, const char* overSubscribed, const char* incomplete) {
    InflateCheck(space != TCodeSpace::OverSubscribed, overSubscribed);
    InflateCheck(space != TCodeSpace::Incomplete && (singleBitCodeAllowed || space != TCodeSpace::SingleBitCode),
                 incomplete);
}

const char* const kInflateErrorPrefix = "Veltrane inflate error, possibly a corrupted compressed stream. (Internal cause: ";

// Release the run's objects in the order window, bit input: the window
// writes what it holds, the bit input gives back the bytes read ahead.
void ReleaseRun(TInflateWindow& window, TInBitStream& bits) {
    try {
        window.Release();
    } catch (...) {
        bits.Release();
        throw;
    }
    bits.Release();
}

}  // namespace

void InflateStoredBlock(TInBitStream& bits, TInflateWindow& window) {
    bits.SkipToByteBoundary();
    uint8_t header[4];
    bits.ReadBuffer(header, 4);
    TFieldCursor fields(header);
    const uint32_t length = fields.U16();
    const uint32_t notLength = fields.U16();
    InflateCheck(notLength == (~length & 0xFFFF),
                 "invalid stored block (length and NOT length do not match) [InflateStoredBlock]");
    // Pieces of up to 16384 bytes, read straight into the window's room
    // rather than through a buffer of their own.
    uint32_t left = length;
    while (left > 0) {
        const int32_t piece = left < static_cast<uint32_t>(kStoredPiece) ? static_cast<int32_t>(left) : kStoredPiece;
        bits.ReadBuffer(window.BufferSpace(piece), piece);
        window.CommitBuffer(piece);
        left -= static_cast<uint32_t>(piece);
    }
}

void InflateFixedBlock(TInBitStream& bits, TInflateWindow& window, bool deflate64) {
    const TFixedTrees& trees = gFixedTrees[deflate64 ? 1 : 0];
    DecodeData(bits, window, trees.literals, deflate64, trees.distances);
}

void ReadLitDistCodeLengths(TInBitStream& bits, const THuffmanDecodeTree& codeLengthTree, uint8_t* lengths,
                            int count) {
    using Tree = THuffmanDecodeTree;
    const int treeBits = codeLengthTree.LookupBitLength();
    int position = 0;
    while (position < count) {
        const uint32_t peeked = bits.PeekBits(treeBits + 7);
        const uint32_t entry = codeLengthTree.Lookup(peeked);
        // Only an empty code-length code leaves an index without a symbol.
        InflateCheck(!(entry & Tree::kStop), "decoded a symbol not between 0 and 18 {ReadLitDistCodeLengths}");
        const uint32_t symbol = Tree::EntryValue(entry);
        const uint32_t codeLength = Tree::EntryCodeLength(entry);
        InflateCheck(codeLength != 0 && codeLength <= static_cast<uint32_t>(treeBits),
                     "decoded a code length out of range {ReadLitDistCodeLengths}");
        if (symbol < 16) {
            lengths[position++] = static_cast<uint8_t>(symbol);
            bits.DiscardBits(static_cast<int>(codeLength));
            continue;
        }
        // Repeats: 16 the previous length 3 to 6 times, 17 a zero 3 to 10
        // times, 18 a zero 11 to 138 times. Zeros are already in place.
        const uint32_t after = peeked >> codeLength;
        int repeat;
        if (symbol == 16) {
            repeat = 3 + static_cast<int>(after & 3);
            bits.DiscardBits(static_cast<int>(codeLength + 2));
        } else if (symbol == 17) {
            repeat = 3 + static_cast<int>(after & 7);
            bits.DiscardBits(static_cast<int>(codeLength + 3));
        } else {
            repeat = 11 + static_cast<int>(after & 127);
            bits.DiscardBits(static_cast<int>(codeLength + 7));
        }
        InflateCheck(symbol != 16 || position > 0,
                     "code length repeat without a previous code length {ReadLitDistCodeLengths}");
        InflateCheck(repeat <= count - position,
                     "code length repeat runs past the count of literal and distance codes {ReadLitDistCodeLengths}");
        if (symbol == 16) {
            const uint8_t previous = lengths[position - 1];
            for (int i = 0; i < repeat; ++i) lengths[position + i] = previous;
        }
        position += repeat;
    }
}

TDynamicTrees::TDynamicTrees(bool deflate64)
    : codeLengths(THuffmanDecodeTree::TAlphabet::CodeLengths, kCodeLengthAlphabet),
      literals(LiteralAlphabet(deflate64), kMaxLiteralCodes),
      distances(DistanceAlphabet(deflate64), deflate64 ? kMaxDeflate64DistanceCodes : kMaxDeflateDistanceCodes) {}

void InflateDynamicBlock(TInBitStream& bits, TInflateWindow& window, bool deflate64, TDynamicTrees& trees) {
    const int literalCount = static_cast<int>(bits.ReadBits(5)) + 257;
    const int distanceCount = static_cast<int>(bits.ReadBits(5)) + 1;
    const int codeLengthCount = static_cast<int>(bits.ReadBits(4)) + 4;
    InflateCheck(literalCount <= kMaxLiteralCodes,
                 "count of literal codes in dynamic block is greater than 286 [InflateDynamicBlock]");
    InflateCheck(deflate64 || distanceCount <= kMaxDeflateDistanceCodes,
                 "count of distance codes in dynamic block is greater than 30 [InflateDynamicBlock]");

    uint8_t codeLengthLengths[kCodeLengthAlphabet] = {};
    for (int i = 0; i < codeLengthCount; ++i) codeLengthLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(bits.ReadBits(3));
    const TCodeSpace codeLengthSpace =
        THuffmanDecodeTree::CodeSpace(codeLengthLengths, 0, kCodeLengthAlphabet, kMaxCodeLengthCodeLength);
    CheckCodeSpace(codeLengthSpace, false,
                   "code-length code lengths over-subscribe the code space [InflateDynamicBlock]",
                   "code-length code lengths leave codes unused [InflateDynamicBlock]");
    trees.codeLengths.Build(codeLengthLengths, 0, kCodeLengthAlphabet);

    uint8_t lengths[kMaxCodeLengthCount] = {};
    ReadLitDistCodeLengths(bits, trees.codeLengths, lengths, literalCount + distanceCount);

    CheckCodeSpace(THuffmanDecodeTree::CodeSpace(lengths, 0, literalCount, kMaxCodeLength), true,
                   "literal/length code lengths over-subscribe the code space [InflateDynamicBlock]",
                   "literal/length code lengths leave codes unused [InflateDynamicBlock]");
    CheckCodeSpace(THuffmanDecodeTree::CodeSpace(lengths, literalCount, distanceCount, kMaxCodeLength), true,
                   "distance code lengths over-subscribe the code space [InflateDynamicBlock]",
                   "distance code lengths leave codes unused [InflateDynamicBlock]");
    trees.literals.Build(lengths, 0, literalCount);
    trees.distances.Build(lengths, literalCount, distanceCount);

    DecodeData(bits, window, trees.literals, deflate64, trees.distances);
}

uint32_t Inflate(TStream* aSource, TStream* aDest, const TInflateSettings* settings) {
    if (aSource == nullptr) throw EAssertionFailed("Deflate: aSource stream cannot be nil");
    if (aDest == nullptr) throw EAssertionFailed("Deflate: aDest stream cannot be nil");
    const TInflateSettings defaults;
    const TInflateSettings& options = settings != nullptr ? *settings : defaults;
    const TInBitStream::TProgressHook* hook = options.OnReadProgress ? &options.OnReadProgress : nullptr;
    int64_t total = options.ProgressTotal;
    if (hook != nullptr && total == -1) total = aSource->Size();

    std::optional<TDecryptStream> decrypting;
    TStream* source = aSource;
    if (!options.DecryptPassword.empty()) {
        decrypting.emplace(*aSource, options.HeaderCheck, options.DecryptPassword);
        if (!decrypting->ReadAndVerifyHeader())
            throw EInflatePasswordError("Inflate: stream is encrypted but passphrase is wrong");
        source = &*decrypting;
    }

    TInBitStream bits(source, hook, total);
    TInflateWindow window(aDest, options.Deflate64);
    TDynamicTrees trees(options.Deflate64);
    try {
        bool finalBlock;
        do {
            finalBlock = bits.ReadBit() != 0;
            switch (bits.ReadBits(2)) {
                case 0: InflateStoredBlock(bits, window); break;
                case 1: InflateFixedBlock(bits, window, options.Deflate64); break;
                case 2: InflateDynamicBlock(bits, window, options.Deflate64, trees); break;
                default: InflateFail("starting new block, but invalid block type [Inflate]");
            }
        } while (!finalBlock);
        const uint32_t crc = window.FinalChecksum();
        bits.Release();
        return crc;
    } catch (const EInternalInflateError& error) {
        ReleaseRun(window, bits);
        throw EInflateError(std::string(kInflateErrorPrefix) + error.what() + ")");
    } catch (const EAbortProgress&) {
        ReleaseRun(window, bits);
        return 0;
    } catch (...) {
        ReleaseRun(window, bits);
        throw;
    }
}
