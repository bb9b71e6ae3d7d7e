// Expanding shrunk data (method 1): LZW with codes of 9 to 13 bits, where the
// encoder itself announces code-size increases and partial clearings through
// the control code 256. A partial clearing frees only the entries that are no
// prefix of another one, and new entries then fill the freed places from the
// lowest up.
#include <array>
#include <memory>

#include "archive/legacy/legacy_io.h"

namespace {

constexpr int kInitialCodeSize = 9;
constexpr int kMaxCodeSize = 13;
constexpr int kControlCode = 256;
constexpr int kFirstFreeCode = 257;
constexpr int kTableSize = 8192;  // 13-bit codes
constexpr int kSubCodeIncreaseSize = 1;
constexpr int kSubCodePartialClear = 2;
constexpr int16_t kFree = -1;

class TUnshrinker {
public:
    explicit TUnshrinker(TLegacyIO& io) : io_(io) {
        prefix_.fill(kFree);
        suffix_.fill(0);
        for (int code = 0; code < 256; ++code) {
            prefix_[code] = 0;
            suffix_[code] = static_cast<uint8_t>(code);
        }
        prefix_[kControlCode] = 0;
    }

    void Run() {
        int code = static_cast<int>(io_.Bits(codeSize_));
        if (io_.Ended()) return;
        // Before the first code nothing could have been defined.
        CheckLegacyData(code <= kControlCode);
        int oldCode = code;
        uint8_t lastCharacter = suffix_[code];
        io_.Put(lastCharacter);
        for (;;) {
            code = ReadCodeAfterControls();
            if (io_.Ended()) return;
            lastCharacter = Expand(code, oldCode, lastCharacter);
            if (nextFree_ < kTableSize) {
                prefix_[nextFree_] = static_cast<int16_t>(oldCode);
                suffix_[nextFree_] = lastCharacter;
                nextFree_ = FreeFrom(nextFree_ + 1);
            }
            oldCode = code;
        }
    }

private:
    bool IsFree(int code) const { return prefix_[code] == kFree; }

    int FreeFrom(int code) const {
        while (code < kTableSize && !IsFree(code)) ++code;
        return code;
    }

    int ReadCodeAfterControls() {
        int code = static_cast<int>(io_.Bits(codeSize_));
        while (code == kControlCode && !io_.Ended()) {
            const uint32_t subCode = io_.Bits(codeSize_);
            if (io_.Ended()) break;
            if (subCode == kSubCodeIncreaseSize) {
                CheckLegacyData(codeSize_ < kMaxCodeSize);
                ++codeSize_;
            } else if (subCode == kSubCodePartialClear) {
                PartialClear();
            }
            code = static_cast<int>(io_.Bits(codeSize_));
        }
        return code;
    }

    // Frees every entry below the next free one that no such entry has as its
    // prefix: the leaves of the code tree.
    void PartialClear() {
        std::array<bool, kTableSize> leaf{};
        for (int code = kFirstFreeCode; code < nextFree_; ++code) leaf[code] = true;
        for (int code = kFirstFreeCode; code < nextFree_; ++code) {
            const int parent = prefix_[code];
            if (parent >= kFirstFreeCode) leaf[parent] = false;
        }
        for (int code = kFirstFreeCode; code < nextFree_; ++code)
            if (leaf[code]) prefix_[code] = kFree;
        nextFree_ = FreeFrom(kFirstFreeCode);
    }

    // Outputs the string of code and returns its first character. A free code
    // can only be the entry about to be made: the previous string followed by
    // its own first character.
    uint8_t Expand(int code, int oldCode, uint8_t lastCharacter) {
        int depth = 0;
        auto push = [&](uint8_t byte) {
            // Longer than every entry of the table together: the chain loops.
            CheckLegacyData(depth < kTableSize);
            stack_[depth++] = byte;
        };
        if (IsFree(code)) {
            CheckLegacyData(code == nextFree_);
            push(lastCharacter);
            code = oldCode;
        }
        while (code >= kFirstFreeCode) {
            if (IsFree(code)) {
                push(lastCharacter);
                code = oldCode;
            } else {
                push(suffix_[code]);
                code = prefix_[code];
            }
        }
        const uint8_t first = suffix_[code];
        io_.Put(first);
        while (depth > 0) io_.Put(stack_[--depth]);
        return first;
    }

    TLegacyIO& io_;
    int codeSize_ = kInitialCodeSize;
    int nextFree_ = kFirstFreeCode;
    std::array<int16_t, kTableSize + 1> prefix_;
    std::array<uint8_t, kTableSize + 1> suffix_;
    std::array<uint8_t, kTableSize + 1> stack_;
};

}  // namespace

void ExpandShrunk(TLegacyIO& io) {
    // About 33 KiB of tables: kept off the caller's stack.
    auto unshrinker = std::make_unique<TUnshrinker>(io);
    unshrinker->Run();
}
