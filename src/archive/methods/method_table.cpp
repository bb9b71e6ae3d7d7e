// The method table and the dispatch to the shared decoders.
#include "archive/methods/method_table.h"

#include <algorithm>

#include "archive/format/zip_records.h"
#include "archive/inflate/inflate.h"
#include "archive/lzma/lzma.h"
#include "platform/exceptions.h"

namespace {

// Versions are held as ten times the number, so 4.5 is 45 and 6.3 is 63.
constexpr uint8_t kVersionZip64 = 45;
constexpr uint8_t kVersionLzma = 63;

// FindMethod matches numbers exactly, so each of the four reduced methods needs a row of its own.
constexpr TMethodRow kMethods[] = {
    {kMethodStored, TDecoderKind::Stored, kVersionZip64, false},
    {kMethodShrunk, TDecoderKind::Legacy, kVersionZip64, false},
    {kMethodReducedFirst, TDecoderKind::Legacy, kVersionZip64, true},  // factors 1 to 4
    {kMethodReducedFirst + 1, TDecoderKind::Legacy, kVersionZip64, true},
    {kMethodReducedFirst + 2, TDecoderKind::Legacy, kVersionZip64, true},
    {kMethodReducedLast, TDecoderKind::Legacy, kVersionZip64, true},
    {kMethodImploded, TDecoderKind::Legacy, kVersionZip64, false},
    {kMethodDeflated, TDecoderKind::Inflate, kVersionZip64, false},
    {kMethodDeflate64, TDecoderKind::Deflate64, kVersionZip64, false},
    {kMethodLzma, TDecoderKind::Lzma, kVersionLzma, false},
};

// The older methods come from before Zip64: a size past 32 bits cannot be
// one of theirs, and the legacy decoder's size check refuses it.
uint32_t Clamped32(uint64_t size) { return static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX)); }

}  // namespace

// The pointer leads into the constant table, so it stays valid for the whole run and the caller
// must not free it. Check it for null before passing the row to DecodeMethod, which takes a
// reference.
const TMethodRow* FindMethod(uint16_t method) {
    for (const TMethodRow& row : kMethods)
        if (row.method == method) return &row;
    return nullptr;
}

// The row's kind alone picks the decoder. Its CRC-32 is returned unchanged, and its errors pass
// through to the caller.
uint32_t DecodeMethod(const TMethodRow& row, TStream& source, TStream& target, const TMemberCoding& coding) {
    switch (row.kind) {
        case TDecoderKind::Legacy: {
            TLegacyDecoder decoder(source, nullptr, target);
            // Clamping keeps an oversized value recognisable: 5 GiB becomes 4294967295, where a
            // plain cast would wrap it to a believable 1 GiB.
            decoder.CompressedSize = Clamped32(coding.CompressedSize);
            decoder.UncompressedSize = Clamped32(coding.UncompressedSize);
            // The legacy methods are numbered 1 to 6, so the narrowing loses nothing.
            decoder.Method = static_cast<uint8_t>(row.method);
            decoder.Flags = coding.Flags;
            decoder.OnProgress = coding.OnLegacyProgress;
            return decoder.DecodeLegacy();
        }
        case TDecoderKind::Inflate:
        case TDecoderKind::Deflate64: {
            TInflateSettings settings;
            // Both kinds share one decoder, and this switch is all that tells them apart.
            settings.Deflate64 = row.kind == TDecoderKind::Deflate64;
            // The total is the compressed size because OnReadProgress reports the share of input
            // read, not of output written.
            settings.ProgressTotal = static_cast<int64_t>(coding.CompressedSize);
            settings.OnReadProgress = coding.OnReadProgress;
            return Inflate(&source, &target, &settings);
        }
        case TDecoderKind::Lzma: {
            TLzmaSettings settings;
            settings.UncompressedSize = coding.UncompressedSize;
            settings.EndMarker = (coding.Flags & kFlagLzmaEndMarker) != 0;
            settings.CompressedSize = static_cast<int64_t>(coding.CompressedSize);
            settings.OnReadProgress = coding.OnReadProgress;
            return LzmaDecode(source, target, settings);
        }
        // Leaving the switch here leads to the throw below. Returning 0 instead would look like a
        // run stopped by a progress hook.
        case TDecoderKind::Stored: break;
    }
    throw EAssertionFailed("DecodeMethod: stored data is copied by its face");
}
