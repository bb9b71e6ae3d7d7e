// TCompressor: what the ZIP writer compresses a member's content with, one
// member after another: Deflate through zlib, or LZMA through xz's liblzma
// where the packer was built with it. Each says what the member's headers
// must record for its data.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

enum class TPackMethod { Lzma, Deflate };

// The method's name on the command line ("lzma", "deflate"), and back.
const char* PackMethodName(TPackMethod method);
std::optional<TPackMethod> ParsePackMethod(const std::string& name);
// False when this packer was built without the method's library.
bool PackMethodAvailable(TPackMethod method);
// What the packer writes when not told: LZMA where it has it.
TPackMethod DefaultPackMethod();

class TCompressor {
public:
    using TEmit = std::function<void(uint8_t* bytes, size_t count)>;
    virtual ~TCompressor() = default;

    // Ready for a member whose content has size bytes.
    virtual void Begin(uint64_t size) = 0;
    // Compresses the input (all of the content when last is set) and hands
    // each piece of output to emit.
    virtual void Run(const uint8_t* input, size_t count, bool last, const TEmit& emit) = 0;

    // What the member's headers record.
    virtual uint16_t Method() const = 0;
    virtual uint16_t Flags() const = 0;
    virtual uint16_t VersionNeeded() const = 0;
};

// level: 1 (fastest) to 9 (smallest).
std::unique_ptr<TCompressor> MakeCompressor(TPackMethod method, int level);
