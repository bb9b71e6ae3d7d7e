// Test encoders for shrunk, reduced and imploded data.
#include "support/legacy_encoders.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <stdexcept>
#include <string>
#include <unordered_map>

// Encodes data in three old ZIP methods so that decoders can be tested against it. The bit writer
// packs values lowest bit first and serves all three encoders. Shrink runs a dictionary coder with
// partial clearing; Reduce and Implode first turn the data into literals and matches with
// FindMatches, then code these with follower sets or with prefix codes. Reduce and Implode go over
// their tokens twice, once to count and once to write, and the tables built in between go out
// ahead of the data. LegacySampleText makes repeatable input.
void LegacyBitWriter::Put(uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
        // A new byte is added when a bit needs it, so a stream ending on a byte boundary gets no
        // empty byte behind it. The back() below relies on used_ being 8 while bytes_ is still
        // empty.
        if (used_ == 8) {
            bytes_.push_back(0);
            used_ = 0;
        }
        bytes_.back() = static_cast<uint8_t>(bytes_.back() | (((value >> i) & 1) << used_));
        ++used_;
    }
}

// Unused high bits of the last byte stay zero. The writer keeps its contents, as this returns a
// copy.
Bytes LegacyBitWriter::Finish() const { return bytes_; }

namespace {

// ---------------------------------------------------------------- matches

struct Token {
    uint32_t length = 0;  // 0: a literal
    // Counted back from the current position: 1 is the byte just before.
    uint32_t distance = 0;
    uint8_t literal = 0;
};

// Greedy longest matches through hash chains. With beforeStart the data is
// taken to follow maxDistance zero bytes, which matches may use.
std::vector<Token> FindMatches(const Bytes& data, uint32_t maxDistance, uint32_t minLength, uint32_t maxLength,
                               bool beforeStart, const std::function<bool(uint32_t, uint32_t)>& acceptable) {
    // Limits the search on repetitive data. A longer match further down the chain may be missed,
    // which costs size but not correctness.
    constexpr int kChainDepth = 256;
    Bytes all(maxDistance, 0);
    all.insert(all.end(), data.begin(), data.end());
    const size_t base = maxDistance;
    // The zero bytes are put in front in either case; without beforeStart, this bound keeps the
    // search out of them.
    const size_t lowest = beforeStart ? 0 : base;
    std::unordered_map<uint32_t, int64_t> head;
    std::vector<int64_t> previous(all.size(), -1);
    // Hashes the first two or three bytes, as many as the shortest match has. It reads past p, so
    // both users first check that minLength bytes are left.
    auto key = [&](size_t p) {
        uint32_t k = all[p] | (uint32_t{all[p + 1]} << 8);
        if (minLength >= 3) k |= uint32_t{all[p + 2]} << 16;
        return k;
    };
    // head holds the newest position for a key, and previous links it to the next older one.
    auto insert = [&](size_t p) {
        if (p + minLength > all.size()) return;
        auto [it, fresh] = head.try_emplace(key(p), static_cast<int64_t>(p));
        if (!fresh) {
            previous[p] = it->second;
            it->second = static_cast<int64_t>(p);
        }
    };
    for (size_t p = lowest; p < base; ++p) insert(p);

    std::vector<Token> tokens;
    size_t p = base;
    while (p < all.size()) {
        uint32_t bestLength = 0;
        uint32_t bestDistance = 0;
        if (p + minLength <= all.size()) {
            const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(maxLength, all.size() - p));
            auto found = head.find(key(p));
            int64_t q = found == head.end() ? -1 : found->second;
            // The chain runs from near to far, so the first distance beyond maxDistance ends the
            // search. On equal lengths the nearer match stays, as a later one must be strictly
            // longer. A match may run on into the bytes it produces: in "aaaa", a literal is
            // followed by length 3 at distance 1.
            for (int depth = 0; q >= static_cast<int64_t>(lowest) && depth < kChainDepth; ++depth, q = previous[q]) {
                const uint32_t distance = static_cast<uint32_t>(p - static_cast<size_t>(q));
                if (distance > maxDistance) break;
                uint32_t length = 0;
                while (length < limit && all[q + length] == all[p + length]) ++length;
                if (length > bestLength && length >= minLength && acceptable(length, distance)) {
                    bestLength = length;
                    bestDistance = distance;
                }
            }
        }
        if (bestLength > 0) {
            tokens.push_back(Token{bestLength, bestDistance, 0});
            // Positions inside the match go in too, so that later matches can begin there.
            for (uint32_t i = 0; i < bestLength; ++i) insert(p + i);
            p += bestLength;
        } else {
            tokens.push_back(Token{0, 0, all[p]});
            insert(p);
            ++p;
        }
    }
    return tokens;
}

// ---------------------------------------------------------------- shrink

constexpr int kShrinkTableSize = 8192;
// 256 announces a control code: 1 behind it widens the codes, 2 clears the table.
constexpr int kFirstFreeCode = 257;

// An LZW coder good for a single Run: neither the table, the code width nor the output is reset. A
// code from 257 up stands for the string of its prefix code plus one suffix byte.
class Shrinker {
public:
    Shrinker() : prefix_(kShrinkTableSize, -1), suffix_(kShrinkTableSize, 0) {}

    Bytes Run(const Bytes& data, const ShrinkOptions& options) {
        if (data.empty()) return {};
        // The offsets are taken in list order, so they need to be ascending.
        size_t nextClear = 0;
        bool emitSingleByte = false;
        int w = data[0];
        for (size_t i = 1; i < data.size(); ++i) {
            const uint8_t c = data[i];
            auto found = dictionary_.find(Key(w, c));
            // When a single byte is wanted, a known string is not extended. w is the byte c of the
            // previous round at that point, so the code sent next is below 256.
            if (found != dictionary_.end() && !emitSingleByte) {
                w = found->second;
                continue;
            }
            emitSingleByte = false;
            Emit(w);
            // Clearing only after a single-byte code keeps the prefix of the
            // entry made next out of the clearing.
            const bool clearDue = (nextClear < options.clearAfter.size() && i >= options.clearAfter[nextClear]) ||
                                  (options.clearWhenFull && nextFree_ == kShrinkTableSize);
            // A clearing that is due while w is a longer string waits for a later round.
            if (clearDue && w < 256) {
                out_.Put(256, codeSize_);
                out_.Put(2, codeSize_);
                // The clearing must follow its code and come before the new entry, which then
                // takes the lowest freed code. A decoder numbers its entries in the same order.
                PartialClear();
                while (nextClear < options.clearAfter.size() && i >= options.clearAfter[nextClear]) ++nextClear;
            }
            // With a full table and no clearing, coding goes on with the entries there are.
            if (nextFree_ < kShrinkTableSize) {
                prefix_[nextFree_] = w;
                suffix_[nextFree_] = c;
                // A single byte sent on purpose may make a string the table
                // already has; the older code keeps standing for it.
                dictionary_.try_emplace(Key(w, c), nextFree_);
                nextFree_ = FreeFrom(nextFree_ + 1);
                // Decoders that find no room for the entry after this one
                // reject the data, so the clearing must come right after the
                // next code, which is therefore made a single byte.
                if (options.clearWhenFull && nextFree_ == kShrinkTableSize) emitSingleByte = true;
            }
            w = c;
        }
        Emit(w);
        return out_.Finish();
    }

private:
    // Codes stay below 8192, so code and byte fit into 21 bits and two different pairs cannot
    // share a key.
    static uint32_t Key(int code, uint8_t c) { return (static_cast<uint32_t>(code) << 8) | c; }

    // The width grows just before the first code that needs it. For code 512 at 9 bits, 256 and 1
    // go out in 9 bits, then 512 in 10. The largest code, 8191, takes 13 bits.
    void Emit(int code) {
        while (code >= (1 << codeSize_)) {
            out_.Put(256, codeSize_);
            out_.Put(1, codeSize_);
            ++codeSize_;
        }
        out_.Put(static_cast<uint32_t>(code), codeSize_);
    }

    // Gives kShrinkTableSize when no code is free, which Run takes as a full table.
    int FreeFrom(int code) const {
        while (code < kShrinkTableSize && prefix_[code] != -1) ++code;
        return code;
    }

    void PartialClear() {
        // A leaf is a code below nextFree_ that no other such code has as its prefix. They are all
        // marked before any is removed, so a code that loses its children now survives this round:
        // if 258 extends 257 and nothing extends 258, only 258 goes.
        std::vector<bool> leaf(kShrinkTableSize, false);
        for (int code = kFirstFreeCode; code < nextFree_; ++code) leaf[code] = true;
        for (int code = kFirstFreeCode; code < nextFree_; ++code)
            if (prefix_[code] >= kFirstFreeCode) leaf[prefix_[code]] = false;
        for (int code = kFirstFreeCode; code < nextFree_; ++code) {
            if (!leaf[code]) continue;
            const auto entry = dictionary_.find(Key(prefix_[code], suffix_[code]));
            // The same string may stand in the table under an older code, so the lookup entry goes
            // only if it points to this one.
            if (entry != dictionary_.end() && entry->second == code) dictionary_.erase(entry);
            prefix_[code] = -1;
        }
        nextFree_ = FreeFrom(kFirstFreeCode);
    }

    LegacyBitWriter out_;
    // -1 marks a free code.
    std::vector<int> prefix_;
    std::vector<uint8_t> suffix_;
    std::unordered_map<uint32_t, int> dictionary_;
    // Grows during a run and is not lowered by a clearing.
    int codeSize_ = 9;
    int nextFree_ = kFirstFreeCode;
};

// ---------------------------------------------------------------- reduce

constexpr uint8_t kDle = 144;

// The byte stream before the follower-set coding: literals, DLE 0 for a
// literal 144, and DLE V [extra length] distance-low for a match.
Bytes ReduceTokens(const Bytes& data, int factor, bool matchBeforeStart) {
    // The byte V gives its top factor bits to the distance and the rest to the length. Factor 2
    // leaves 6 bits, so the mask is 63, distances reach 1024 and lengths 63 + 255 + 3 = 321.
    const uint32_t lengthMask = 0xFFu >> factor;
    const uint32_t maxDistance = 256u << factor;
    const uint32_t maxLength = lengthMask + 255 + 3;
    // V = 0 after DLE means a literal 144, so a short, near match cannot be said.
    auto acceptable = [](uint32_t length, uint32_t distance) { return length > 3 || distance > 256; };
    Bytes out;
    for (const Token& t : FindMatches(data, maxDistance, 3, maxLength, matchBeforeStart, acceptable)) {
        if (t.length == 0) {
            out.push_back(t.literal);
            if (t.literal == kDle) out.push_back(0);
            continue;
        }
        const uint32_t d = t.distance - 1;
        const uint32_t extra = t.length - 3;
        out.push_back(kDle);
        // With factor 2, length 10 at distance 300 gives d = 299 and extra = 7. V is (1 << 6) | 7
        // = 71 and the low distance byte 43, so the match becomes 144, 71, 43.
        out.push_back(static_cast<uint8_t>(((d >> 8) << (8 - factor)) | std::min(extra, lengthMask)));
        // A full length field says that another byte follows, even when nothing is left to add:
        // with factor 2, length 66 gives 63 and then a 0.
        if (extra >= lengthMask) out.push_back(static_cast<uint8_t>(extra - lengthMask));
        out.push_back(static_cast<uint8_t>(d & 0xFF));
    }
    return out;
}

// ---------------------------------------------------------------- implode

// Code lengths of at most maxLength bits for every symbol (each frequency at
// least 1, so the code is complete and every value has a length).
std::vector<int> CodeLengths(std::vector<uint64_t> frequency, int maxLength) {
    // Builds a Huffman tree and measures its depth. If it is too deep, the frequencies are halved
    // and the tree is built again. Adding 1 keeps them above zero, and repeated halving brings
    // them down to 1 or 2, which makes the tree nearly level, so the loop ends for the tables used
    // here.
    for (;;) {
        const size_t n = frequency.size();
        // Nodes 0 to n - 1 are the symbols, and joined nodes are numbered from n up. The root is
        // the one in use whose parent stays -1.
        std::vector<int> parent(2 * n, -1);
        using Node = std::pair<uint64_t, int>;
        // Smallest frequency first, and on a tie the lower node number, so equal input gives equal
        // lengths.
        std::priority_queue<Node, std::vector<Node>, std::greater<Node>> queue;
        for (size_t i = 0; i < n; ++i) queue.push({frequency[i], static_cast<int>(i)});
        int next = static_cast<int>(n);
        while (queue.size() > 1) {
            const Node a = queue.top();
            queue.pop();
            const Node b = queue.top();
            queue.pop();
            parent[a.second] = next;
            parent[b.second] = next;
            queue.push({a.first + b.first, next++});
        }
        std::vector<int> lengths(n, 0);
        int longest = 0;
        for (size_t i = 0; i < n; ++i) {
            for (int node = static_cast<int>(i); parent[node] != -1; node = parent[node]) ++lengths[i];
            longest = std::max(longest, lengths[i]);
        }
        if (longest <= maxLength) return lengths;
        for (uint64_t& f : frequency) f = f / 2 + 1;
    }
}

// The writer sends the lowest bit first, but a code is read from its highest bit. Reversing puts
// that bit lowest: 0x8000 becomes 1.
uint32_t Reverse16(uint32_t code) {
    uint32_t reversed = 0;
    for (int bit = 0; bit < 16; ++bit) reversed |= ((code >> bit) & 1) << (15 - bit);
    return reversed;
}

struct ShannonFanoCode {
    std::vector<int> lengths;
    std::vector<uint32_t> codes;  // first code bit lowest

    explicit ShannonFanoCode(const std::vector<uint64_t>& frequency) : lengths(CodeLengths(frequency, 16)) {
        const int n = static_cast<int>(lengths.size());
        std::vector<int> order(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) order[i] = i;
        // Symbols of equal length keep their value order. The lengths alone are written to the
        // output, so the decoder must be able to derive the same order from them.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return lengths[a] < lengths[b]; });
        codes.assign(static_cast<size_t>(n), 0);
        uint32_t code = 0;
        uint32_t step = 0;
        int last = 0;
        // Codes are handed out from the longest up, left-aligned in 16 bits. step belongs to the
        // code before, so it is added before a new length changes it. Lengths 1, 2, 2 give symbol
        // 2 the code 00, symbol 1 the code 01 and symbol 0 the code 1.
        for (int i = n - 1; i >= 0; --i) {
            code += step;
            if (lengths[order[i]] != last) {
                last = lengths[order[i]];
                step = 1u << (16 - last);
            }
            codes[order[i]] = Reverse16(code & 0xFFFF);
        }
    }

    // Runs of equal lengths, at most 16 values a byte, behind the byte count.
    void PutDescription(LegacyBitWriter& out) const {
        Bytes description;
        for (size_t i = 0; i < lengths.size();) {
            size_t run = 1;
            while (run < 16 && i + run < lengths.size() && lengths[i + run] == lengths[i]) ++run;
            // Run less one in the high half, length less one in the low half: five values of
            // length 8 give 0x47. Both parts need the range 1 to 16.
            description.push_back(static_cast<uint8_t>(((run - 1) << 4) | static_cast<size_t>(lengths[i] - 1)));
            i += run;
        }
        // The count is stored less one, so that even 256 runs fit into the byte.
        out.Put(static_cast<uint32_t>(description.size() - 1), 8);
        for (uint8_t b : description) out.Put(b, 8);
    }

    void Put(LegacyBitWriter& out, uint32_t value) const { out.Put(codes[value], lengths[value]); }
};

}  // namespace

// A new Shrinker for every call, since its table and output carry over.
Bytes Shrink(const Bytes& data, const ShrinkOptions& options) { return Shrinker().Run(data, options); }

Bytes Reduce(const Bytes& data, int factor, bool matchBeforeStart) {
    if (factor < 1 || factor > 4) throw std::invalid_argument("reduce factor 1 to 4");
    const Bytes tokens = ReduceTokens(data, factor, matchBeforeStart);
    constexpr size_t kMaxFollowers = 32;

    // Each byte's followers, most frequent first.
    std::vector<std::vector<uint64_t>> counts(256, std::vector<uint64_t>(256, 0));
    // The byte before the first one counts as 0. The writing pass below starts the same way, or
    // the followers would not fit.
    uint8_t last = 0;
    for (uint8_t c : tokens) {
        ++counts[last][c];
        last = c;
    }
    std::vector<Bytes> followers(256);
    for (int v = 0; v < 256; ++v) {
        for (int c = 0; c < 256; ++c)
            if (counts[v][c] > 0) followers[v].push_back(static_cast<uint8_t>(c));
        // Ties go to the lower byte value, as the lists were filled in ascending order. Followers
        // past the 32nd are dropped and later written out in full.
        std::stable_sort(followers[v].begin(), followers[v].end(),
                         [&](uint8_t a, uint8_t b) { return counts[v][a] > counts[v][b]; });
        if (followers[v].size() > kMaxFollowers) followers[v].resize(kMaxFollowers);
    }

    LegacyBitWriter out;
    // The sets go out from byte 255 down to 0. Six bits hold the count, which is at most 32.
    for (int v = 255; v >= 0; --v) {
        out.Put(static_cast<uint32_t>(followers[v].size()), 6);
        for (uint8_t f : followers[v]) out.Put(f, 8);
    }
    last = 0;
    for (uint8_t c : tokens) {
        const Bytes& set = followers[last];
        if (set.empty()) {
            out.Put(c, 8);
        } else {
            // The index width follows from the set's size, with at least one bit: 1 or 2 followers
            // take one bit, 3 take two, 32 take five.
            int bits = 1;
            while ((size_t{1} << bits) < set.size()) ++bits;
            const auto at = std::find(set.begin(), set.end(), c);
            if (at != set.end()) {
                // A 0 bit announces an index into the set, a 1 bit a whole byte.
                out.Put(0, 1);
                out.Put(static_cast<uint32_t>(at - set.begin()), bits);
            } else {
                out.Put(1, 1);
                out.Put(c, 8);
            }
        }
        last = c;
    }
    return out.Finish();
}

Bytes Implode(const Bytes& data, const ImplodeOptions& options) {
    // The number of distance bits written as they are; the upper six go through a code. This gives
    // a reach of 8192 or 4096 bytes.
    const int lowBits = options.largeDictionary ? 7 : 6;
    // A decoder adds the same minimum back, so it must depend on the literal tree in just this
    // way.
    const uint32_t minLength = options.literalTree ? 3 : 2;
    const uint32_t maxLength = minLength + 63 + 255;
    const uint32_t maxDistance = 64u << lowBits;
    const std::vector<Token> tokens = FindMatches(data, maxDistance, minLength, maxLength, options.matchBeforeStart,
                                                  [](uint32_t, uint32_t) { return true; });

    // Counts start at 1 so that unused values get a code as well, as CodeLengths requires.
    std::vector<uint64_t> literalCount(256, 1), lengthCount(64, 1), distanceCount(64, 1);
    for (const Token& t : tokens) {
        if (t.length == 0) {
            ++literalCount[t.literal];
        } else {
            ++lengthCount[std::min<uint32_t>(t.length - minLength, 63)];
            ++distanceCount[(t.distance - 1) >> lowBits];
        }
    }
    const ShannonFanoCode literals(literalCount);
    const ShannonFanoCode lengths(lengthCount);
    const ShannonFanoCode distances(distanceCount);

    LegacyBitWriter out;
    // The descriptions come before the data, in the order literals, lengths, distances; without a
    // literal tree the first is left out.
    if (options.literalTree) literals.PutDescription(out);
    lengths.PutDescription(out);
    distances.PutDescription(out);
    for (const Token& t : tokens) {
        if (t.length == 0) {
            // A 1 bit announces a literal, a 0 bit a match.
            out.Put(1, 1);
            if (options.literalTree)
                literals.Put(out, t.literal);
            else
                out.Put(t.literal, 8);
            continue;
        }
        const uint32_t d = t.distance - 1;
        const uint32_t extra = t.length - minLength;
        out.Put(0, 1);
        // With the large dictionary, distance 1000 gives d = 999: the low 7 bits are 103, and 7
        // goes through the distance code.
        out.Put(d & ((1u << lowBits) - 1), lowBits);
        distances.Put(out, d >> lowBits);
        lengths.Put(out, std::min<uint32_t>(extra, 63));
        // Length code 63 means that a byte follows, even if it is 0. It holds up to 255, which is
        // where maxLength comes from.
        if (extra >= 63) out.Put(extra - 63, 8);
    }
    return out.Finish();
}

Bytes LegacySampleText(size_t size, uint32_t seed) {
    // Words with the byte 0x90, which is 144, make the escape for a literal kDle turn up in
    // Reduce.
    static const char* const kWords[] = {
        "the ", "archive ", "member ", "shrunk ", "reduced ", "imploded ", "window ", "of ", "and ",
        "a ", "data ", "code ", "table ", "\x90\x90 ", "\x90", "\r\n", ". ", "\x00\x01\x02 ", "zip ",
        "installer ", "stub ", "entry ", "follower ", "set ", "tree ", "length ", "distance ",
    };
    constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];
    // Literal lengths, since two words hold NULs.
    static const size_t kLengths[] = {4, 8, 7, 7, 8, 9, 7, 3, 4, 2, 5, 5, 6, 3, 1, 2, 2, 4, 4, 10, 5, 6, 9, 4, 5, 7, 9};
    static_assert(sizeof kLengths / sizeof kLengths[0] == kWordCount);
    Bytes out;
    // The last round can overshoot by a word of 10 bytes and one more byte, so 16 spare bytes
    // avoid a reallocation.
    out.reserve(size + 16);
    uint32_t state = seed * 2654435761u + 12345;
    while (out.size() < size) {
        state = state * 1103515245u + 12345;
        // The low bits of such a generator repeat after short periods, so higher ones choose the
        // word. The unsigned arithmetic wraps, and the same size and seed give the same bytes.
        const size_t word = (state >> 16) % kWordCount;
        out.insert(out.end(), kWords[word], kWords[word] + kLengths[word]);
        // Now and then a byte no word has, so literals stay varied.
        if (((state >> 8) & 31) == 0) out.push_back(static_cast<uint8_t>(state >> 24));
    }
    // Cuts the overshoot, possibly in the middle of a word, so the size is exact.
    out.resize(size);
    return out;
}
