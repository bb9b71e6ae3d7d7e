// Walking the executable's headers: the DOS header points to the PE header,
// which is followed by the optional header (its data directories hold the
// certificate table's place) and the section table, whose raw data ends the
// image.
#include "app/bare_program.h"

#include <algorithm>

#include "platform/little_endian.h"

namespace {

// Enough for the headers of every program the linker makes; the section
// table must lie within it.
constexpr int32_t kHeaderRoom = 4096;
constexpr uint32_t kPe32 = 0x10B;
constexpr uint32_t kPe32Plus = 0x20B;
constexpr int kCertificateDirectory = 4;
constexpr int kSectionHeaderSize = 40;
// Where a section header holds the size and the file position of its bytes.
constexpr size_t kSectionRawSize = 16;
constexpr size_t kSectionRawStart = 20;

// A field of the headers read so far; one beyond them is no header.
uint32_t Load(const std::vector<uint8_t>& bytes, size_t at, int count) {
    if (at + count > bytes.size()) throw EBadProgramImage();
    return count == 2 ? GetLE16(bytes.data() + at) : GetLE32(bytes.data() + at);
}

void Store32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> BareProgramImage(TStream& exe) {
    std::vector<uint8_t> image(static_cast<size_t>(std::min<int64_t>(exe.Size(), kHeaderRoom)));
    exe.SetPosition(0);
    exe.ReadBuffer(image.data(), static_cast<int32_t>(image.size()));
    if (Load(image, 0, 2) != 0x5A4D) throw EBadProgramImage();  // "MZ"
    const size_t pe = Load(image, 0x3C, 4);
    if (Load(image, pe, 4) != 0x00004550) throw EBadProgramImage();  // "PE\0\0"
    const uint32_t sectionCount = Load(image, pe + 6, 2);
    const size_t optional = pe + 24;
    const uint32_t optionalSize = Load(image, pe + 20, 2);
    const uint32_t magic = Load(image, optional, 2);
    if (magic != kPe32 && magic != kPe32Plus) throw EBadProgramImage();

    uint64_t end = 0;
    const size_t sections = optional + optionalSize;
    for (uint32_t i = 0; i < sectionCount; ++i) {
        const size_t section = sections + i * kSectionHeaderSize;
        const uint64_t rawSize = Load(image, section + kSectionRawSize, 4);
        const uint64_t rawStart = Load(image, section + kSectionRawStart, 4);
        if (rawSize > 0) end = std::max(end, rawStart + rawSize);
    }
    if (end == 0 || end > static_cast<uint64_t>(exe.Size())) throw EBadProgramImage();

    const size_t directories = optional + (magic == kPe32 ? 96 : 112);
    const uint32_t directoryCount = Load(image, optional + (magic == kPe32 ? 92 : 108), 4);
    const size_t certificate = directories + kCertificateDirectory * 8;
    if (directoryCount > kCertificateDirectory && Load(image, certificate, 4) >= end) {
        Store32(image, certificate, 0);
        Store32(image, certificate + 4, 0);
    }

    const size_t held = image.size();
    image.resize(static_cast<size_t>(end));
    if (end > held) exe.ReadBuffer(image.data() + held, static_cast<int32_t>(end - held));
    return image;
}
