// Writes Deflate bit streams by hand, so the inflate tests can make the
// defective and unusual blocks that no compressor writes: raw bits, Huffman
// codes, fixed blocks and dynamic block headers with any code lengths.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "archive/inflate/inflate_tables.h"
#include "support/test_support.h"

class TBitWriter {
public:
    // value's count low bits, lowest first.
    TBitWriter& Bits(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
        return *this;
    }
    // A Huffman code, most significant bit first.
    TBitWriter& Code(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
        return *this;
    }
    // Zero bits up to the next byte boundary.
    TBitWriter& Align() {
        while (used_ != 0) Bit(0);
        return *this;
    }
    TBitWriter& Raw(const Bytes& bytes) {
        Align();
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Block header: final flag and type (0 stored, 1 fixed, 2 dynamic, 3 bad).
    TBitWriter& Header(bool final, int type) { return Bits(final ? 1 : 0, 1).Bits(static_cast<uint32_t>(type), 2); }
    // A stored block (after its header bits): aligned LEN, NLEN and data.
    TBitWriter& Stored(const Bytes& data) {
        Align();
        Bits(static_cast<uint32_t>(data.size()), 16).Bits(static_cast<uint32_t>(~data.size()) & 0xFFFF, 16);
        return Raw(data);
    }
    size_t BitCount() const { return out_.size() * 8 - (used_ ? 8 - used_ : 0); }
    Bytes Finish() const { return out_; }

private:
    void Bit(uint32_t bit) {
        if (used_ == 0) out_.push_back(0);
        out_.back() |= static_cast<uint8_t>(bit << used_);
        used_ = (used_ + 1) % 8;
    }
    Bytes out_;
    int used_ = 0;
};

struct THuffCode {
    uint32_t code = 0;
    int length = 0;
};

// Canonical codes of RFC 1951 section 3.2.2 for a list of code lengths.
inline std::vector<THuffCode> CanonicalCodes(const std::vector<int>& lengths) {
    int counts[16] = {};
    for (int l : lengths) ++counts[l];
    counts[0] = 0;
    uint32_t next[16] = {};
    uint32_t code = 0;
    for (int l = 1; l < 16; ++l) {
        code = (code + static_cast<uint32_t>(counts[l - 1])) << 1;
        next[l] = code;
    }
    std::vector<THuffCode> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] != 0) codes[s] = {next[lengths[s]]++, lengths[s]};
    return codes;
}

// Symbol, extra value and extra-bit count of a match length.
struct TLengthCode {
    int symbol;
    uint32_t extra;
    int extraBits;
};

inline TLengthCode LengthCode(uint32_t length, bool deflate64) {
    if (!deflate64 && length == 258) return {285, 0, 0};
    if (deflate64 && length > 258) return {285, length - 3, 16};
    for (int i = 0; i < 28; ++i) {
        const uint32_t base = kLengthBase[i];
        const int bits = kLengthExtraBits[i];
        if (length >= base && length < base + (1u << bits)) return {257 + i, length - base, bits};
    }
    return {285, 0, 0};
}

inline TLengthCode DistanceCode(uint32_t distance) {
    for (int i = 0; i < 32; ++i) {
        const uint32_t base = kDistanceBase[i];
        const int bits = kDistanceExtraBits[i];
        if (distance >= base && distance < base + (1u << bits)) return {i, distance - base, bits};
    }
    return {0, 0, 0};
}

// The fixed code of a literal/length symbol (0 to 287) or a distance symbol.
inline void FixedSymbol(TBitWriter& w, int symbol) {
    if (symbol < 144) w.Code(0x30 + symbol, 8);
    else if (symbol < 256) w.Code(0x190 + symbol - 144, 9);
    else if (symbol < 280) w.Code(symbol - 256, 7);
    else w.Code(0xC0 + symbol - 280, 8);
}
inline void FixedDistanceSymbol(TBitWriter& w, int symbol) { w.Code(static_cast<uint32_t>(symbol), 5); }

inline void FixedMatch(TBitWriter& w, uint32_t length, uint32_t distance, bool deflate64 = false) {
    const TLengthCode l = LengthCode(length, deflate64);
    FixedSymbol(w, l.symbol);
    w.Bits(l.extra, l.extraBits);
    const TLengthCode d = DistanceCode(distance);
    FixedDistanceSymbol(w, d.symbol);
    w.Bits(d.extra, d.extraBits);
}

// A dynamic block: its literal/length and distance code lengths (HLIT and
// HDIST entries), the code-length code, and how the lengths are sent.
struct TDynamicBlock {
    std::vector<int> literalLengths;
    std::vector<int> distanceLengths;
    // Code-length code lengths by symbol 0 to 18. The default is complete:
    // 0 to 15 five bits, 16 two bits, 17 and 18 three bits.
    std::vector<int> codeLengthLengths = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 2, 3, 3};
    // HCLEN; 19 sends every code-length code length.
    int codeLengthCount = 19;
    // (symbol, extra value) pairs that send the lengths; empty: one symbol
    // per length, no repeats.
    std::vector<std::pair<int, uint32_t>> lengthSymbols;

    void WriteHeader(TBitWriter& w, bool final) const {
        w.Header(final, 2);
        w.Bits(static_cast<uint32_t>(literalLengths.size() - 257), 5);
        w.Bits(static_cast<uint32_t>(distanceLengths.size() - 1), 5);
        w.Bits(static_cast<uint32_t>(codeLengthCount - 4), 4);
        for (int i = 0; i < codeLengthCount; ++i) w.Bits(static_cast<uint32_t>(codeLengthLengths[kCodeLengthOrder[i]]), 3);
        const std::vector<THuffCode> codes = CanonicalCodes(codeLengthLengths);
        auto send = [&](int symbol, uint32_t extra) {
            w.Code(codes[symbol].code, codes[symbol].length);
            if (symbol == 16) w.Bits(extra, 2);
            if (symbol == 17) w.Bits(extra, 3);
            if (symbol == 18) w.Bits(extra, 7);
        };
        if (lengthSymbols.empty()) {
            for (int l : literalLengths) send(l, 0);
            for (int l : distanceLengths) send(l, 0);
        } else {
            for (const auto& [symbol, extra] : lengthSymbols) send(symbol, extra);
        }
    }

    void Literal(TBitWriter& w, int symbol) const {
        const THuffCode c = CanonicalCodes(literalLengths)[symbol];
        w.Code(c.code, c.length);
    }
    void EndOfBlock(TBitWriter& w) const { Literal(w, 256); }
    void Match(TBitWriter& w, uint32_t length, uint32_t distance, bool deflate64 = false) const {
        const TLengthCode l = LengthCode(length, deflate64);
        Literal(w, l.symbol);
        w.Bits(l.extra, l.extraBits);
        const TLengthCode d = DistanceCode(distance);
        const THuffCode c = CanonicalCodes(distanceLengths)[d.symbol];
        w.Code(c.code, c.length);
        w.Bits(d.extra, d.extraBits);
    }
};

// Literal/length code lengths of HLIT entries: the listed symbols get the
// listed lengths, all others 0.
inline std::vector<int> Lengths(size_t count, const std::vector<std::pair<int, int>>& assigned) {
    std::vector<int> lengths(count, 0);
    for (const auto& [symbol, length] : assigned) lengths[static_cast<size_t>(symbol)] = length;
    return lengths;
}
