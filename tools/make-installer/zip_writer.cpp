// Writing the members, the central directory and the end record. A file is
// read twice: once for its CRC-32, which the encryption header's check byte
// needs before any data is written, and once to compress, encrypt and write
// it piece by piece, so that no payload file has to fit in memory.
#include "zip_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "archive/format/crc32.h"
#include "archive/decrypt/decrypt.h"
#include "archive/format/zip_records.h"
#include "pack_error.h"
#include "platform/files.h"

namespace {

constexpr size_t kPieceSize = 256 * 1024;
// A value that does not fit a 32-bit field stands in the Zip64 extra field,
// and the field holds all ones.
constexpr uint64_t kMarked32 = 0xFFFFFFFFu;
constexpr uint16_t kZip64ExtraTag = 0x0001;
constexpr uint16_t kVersionZip64 = 45;
// A count of 0xFFFF or more stands in the Zip64 end record, and the end
// record's 16-bit fields hold all ones.
constexpr uint64_t kMarked16 = 0xFFFF;
// Made by Windows NTFS (DOS attributes in the low byte of the external ones),
// 2.0. Not MS-DOS: Info-ZIP's unzip converts the names of a DOS host from the
// OEM code page even when the UTF-8 flag is set, and would garble them.
constexpr uint16_t kVersionMadeBy = 11 << 8 | 20;
constexpr uint16_t kVersionStored = 10;
constexpr uint16_t kVersionEncrypted = 20;

void PutLE16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutLE64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The 32-bit field for a value: the value, or all ones when it needs Zip64.
uint32_t Field32(uint64_t value) { return value >= kMarked32 ? static_cast<uint32_t>(kMarked32) : static_cast<uint32_t>(value); }

// A Zip64 extra field with the values, in the order the format fixes
// (uncompressed size, compressed size, local-header offset), of those whose
// 32-bit field is marked.
std::vector<uint8_t> Zip64Extra(std::initializer_list<uint64_t> values) {
    std::vector<uint8_t> wide;
    for (uint64_t v : values)
        if (v >= kMarked32) PutLE64(wide, v);
    std::vector<uint8_t> extra;
    if (wide.empty()) return extra;
    PutLE16(extra, kZip64ExtraTag);
    PutLE16(extra, static_cast<uint16_t>(wide.size()));
    extra.insert(extra.end(), wide.begin(), wide.end());
    return extra;
}

// A member of 4 GiB or more: its local header holds both sizes in a Zip64
// extra field, whichever way it is compressed.
bool NeedsZip64Sizes(const TWrittenMember& member) { return member.Size + kEncryptionHeaderSize >= kMarked32; }

// The file at a UTF-8 path; on Windows through the wide-character call, so
// that names beyond the ANSI code page open too.
std::FILE* OpenForReading(const std::string& path) {
#ifdef _WIN32
    return _wfopen(std::filesystem::path(std::u8string(path.begin(), path.end())).c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

// True when the stored name needs the UTF-8 flag to be read right.
bool BeyondAscii(const std::string& name) {
    return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
}

// A member's content, from its file or from memory, read from the start.
class TContentReader {
public:
    explicit TContentReader(const TPackEntry& entry) : entry_(entry) {
        if (entry.HostPath.empty()) return;
        file_ = OpenForReading(entry.HostPath);
        if (!file_) throw EPackError(entry.HostPath + ": cannot open: " + std::strerror(errno));
    }
    ~TContentReader() {
        if (file_) std::fclose(file_);
    }
    TContentReader(const TContentReader&) = delete;
    TContentReader& operator=(const TContentReader&) = delete;

    // Up to count bytes; 0 at the end.
    size_t Read(uint8_t* buffer, size_t count) {
        if (!file_) {
            const size_t n = std::min(count, entry_.Content.size() - at_);
            std::memcpy(buffer, entry_.Content.data() + at_, n);
            at_ += n;
            return n;
        }
        const size_t n = std::fread(buffer, 1, count, file_);
        if (n < count && std::ferror(file_))
            throw EPackError(entry_.HostPath + ": cannot read: " + std::strerror(errno));
        return n;
    }

private:
    const TPackEntry& entry_;
    std::FILE* file_ = nullptr;
    size_t at_ = 0;
};

// The traditional encryption: the keys advance with the plain bytes.
class TZipEncrypter {
public:
    explicit TZipEncrypter(const std::string& password) { keys_.Setup(password); }
    void Encrypt(uint8_t* buffer, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const uint8_t plain = buffer[i];
            buffer[i] = plain ^ keys_.StreamByte();
            keys_.Update(plain);
        }
    }

private:
    TZipKeys keys_;
};

}  // namespace

namespace {

uint64_t SplitMix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

}  // namespace

void EncryptionFiller(const std::string& name, uint32_t crc, uint64_t size, uint8_t filler[11]) {
    uint64_t state = static_cast<uint64_t>(Crc32Of(name.data(), name.size())) << 32 | crc;
    state ^= SplitMix(state) ^ size;
    for (int i = 0; i < 11; ++i) {
        if (i % 8 == 0) state ^= SplitMix(state);
        filler[i] = static_cast<uint8_t>(state >> (8 * (i % 8)));
    }
}

TZipWriter::TZipWriter(TByteSink& sink, std::string password, int level, TPackMethod method)
    : sink_(sink), password_(std::move(password)), level_(level), method_(method), piece_(kPieceSize) {}

TZipWriter::~TZipWriter() = default;

void TZipWriter::Add(const TPackEntry& entry) {
    TWrittenMember member;
    member.Name = entry.Name;
    member.Time = entry.Time;
    member.Date = entry.Date;
    member.Attributes = entry.Attributes;
    // A name beyond ASCII is UTF-8, and the flag says so to every reader.
    if (BeyondAscii(member.Name)) member.Flags = kFlagUtf8Names;
    member.LocalHeaderOffset = sink_.Position();

    if (entry.Folder) {
        member.VersionNeeded = kVersionStored;
        WriteLocalHeader(member);
        members_.push_back(member);
        return;
    }

    // First reading: the CRC-32 and the size.
    {
        TContentReader reader(entry);
        uint32_t crc = kCrc32Start;
        uint64_t size = 0;
        while (const size_t n = reader.Read(piece_.data(), piece_.size())) {
            crc = Crc32Update(crc, piece_.data(), n);
            size += n;
        }
        if (size != entry.Size) throw EPackError(entry.HostPath + ": changed while it was packed");
        member.Crc32 = ~crc;
        member.Size = size;
    }

    member.Flags |= kFlagEncrypted;
    const uint16_t plainVersion = NeedsZip64Sizes(member) ? kVersionZip64 : kVersionEncrypted;
    member.VersionNeeded = plainVersion;
    member.Method = kMethodStored;
    const uint16_t plainFlags = member.Flags;
    if (level_ > 0 && member.Size > 0) {
        if (!compressor_) compressor_ = MakeCompressor(method_, level_);
        member.Method = compressor_->Method();
        member.Flags |= compressor_->Flags();
        member.VersionNeeded = std::max(member.VersionNeeded, compressor_->VersionNeeded());
    }
    WriteLocalHeader(member);
    uint64_t written = WriteData(entry, member);
    if (member.Method != kMethodStored && written >= kEncryptionHeaderSize + uint64_t{member.Size}) {
        // Compressing did not shrink it: store it instead.
        sink_.Truncate(member.LocalHeaderOffset);
        member.Method = kMethodStored;
        member.Flags = plainFlags;
        member.VersionNeeded = plainVersion;
        WriteLocalHeader(member);
        written = WriteData(entry, member);
    }
    member.CompressedSize = written;
    std::vector<uint8_t> size;
    if (NeedsZip64Sizes(member)) {
        // The compressed size follows the uncompressed one in the extra field.
        PutLE64(size, member.CompressedSize);
        sink_.Patch(member.LocalHeaderOffset + kLocalHeaderSize + member.Name.size() + 4 + 8, size.data(), size.size());
    } else {
        PutLE32(size, static_cast<uint32_t>(member.CompressedSize));
        sink_.Patch(member.LocalHeaderOffset + 18, size.data(), size.size());
    }
    members_.push_back(member);
}

void TZipWriter::WriteLocalHeader(const TWrittenMember& member) {
    std::vector<uint8_t> header;
    PutLE32(header, kLocalHeaderSignature);
    PutLE16(header, member.VersionNeeded);
    PutLE16(header, member.Flags);
    PutLE16(header, member.Method);
    PutLE16(header, member.Time);
    PutLE16(header, member.Date);
    PutLE32(header, member.Crc32);
    // The compressed size is filled in after the data.
    std::vector<uint8_t> extra;
    if (NeedsZip64Sizes(member)) {
        PutLE32(header, static_cast<uint32_t>(kMarked32));
        PutLE32(header, static_cast<uint32_t>(kMarked32));
        // Both values stand in full, whatever they come to.
        PutLE16(extra, kZip64ExtraTag);
        PutLE16(extra, 16);
        PutLE64(extra, member.Size);
        PutLE64(extra, member.CompressedSize);
    } else {
        PutLE32(header, static_cast<uint32_t>(member.CompressedSize));
        PutLE32(header, static_cast<uint32_t>(member.Size));
    }
    PutLE16(header, static_cast<uint16_t>(member.Name.size()));
    PutLE16(header, static_cast<uint16_t>(extra.size()));
    header.insert(header.end(), member.Name.begin(), member.Name.end());
    header.insert(header.end(), extra.begin(), extra.end());
    sink_.Write(header.data(), header.size());
}

uint64_t TZipWriter::WriteData(const TPackEntry& entry, const TWrittenMember& member) {
    TZipEncrypter encrypter(password_);
    // The header: eleven filler bytes, then the check byte, the CRC-32's high byte.
    uint8_t header[kEncryptionHeaderSize];
    EncryptionFiller(member.Name, member.Crc32, member.Size, header);
    header[kEncryptionHeaderSize - 1] = static_cast<uint8_t>(member.Crc32 >> 24);
    encrypter.Encrypt(header, sizeof header);
    sink_.Write(header, sizeof header);
    uint64_t written = sizeof header;

    auto emit = [&](uint8_t* bytes, size_t count) {
        encrypter.Encrypt(bytes, count);
        sink_.Write(bytes, count);
        written += count;
    };
    TCompressor* compressor = member.Method != kMethodStored ? compressor_.get() : nullptr;
    if (compressor) compressor->Begin(member.Size);
    TContentReader reader(entry);
    uint32_t crc = kCrc32Start;
    uint64_t taken = 0;
    for (;;) {
        const size_t n = reader.Read(piece_.data(), piece_.size());
        crc = Crc32Update(crc, piece_.data(), n);
        taken += n;
        if (taken > member.Size) break;
        if (compressor) compressor->Run(piece_.data(), n, n == 0, emit);
        else emit(piece_.data(), n);
        if (OnProgress) OnProgress(n);
        if (n == 0) {
            if (~crc != member.Crc32) break;
            return written;
        }
        // Past the stored size the compressed form has lost: the caller stores it.
        if (compressor && written > member.Size + uint64_t{kEncryptionHeaderSize}) return written;
    }
    throw EPackError(entry.HostPath + ": changed while it was packed");
}

void TZipWriter::Finish() {
    const uint64_t directoryStart = sink_.Position();
    std::vector<uint8_t> directory;
    for (const TWrittenMember& m : members_) {
        const std::vector<uint8_t> extra = Zip64Extra({m.Size, m.CompressedSize, m.LocalHeaderOffset});
        PutLE32(directory, kCentralHeaderSignature);
        PutLE16(directory, kVersionMadeBy);
        PutLE16(directory, extra.empty() ? m.VersionNeeded : kVersionZip64);
        PutLE16(directory, m.Flags);
        PutLE16(directory, m.Method);
        PutLE16(directory, m.Time);
        PutLE16(directory, m.Date);
        PutLE32(directory, m.Crc32);
        PutLE32(directory, Field32(m.CompressedSize));
        PutLE32(directory, Field32(m.Size));
        PutLE16(directory, static_cast<uint16_t>(m.Name.size()));
        PutLE16(directory, static_cast<uint16_t>(extra.size()));
        PutLE16(directory, 0);  // comment
        PutLE16(directory, 0);  // disk number start
        PutLE16(directory, 0);  // internal attributes
        PutLE32(directory, m.Attributes);
        PutLE32(directory, Field32(m.LocalHeaderOffset));
        directory.insert(directory.end(), m.Name.begin(), m.Name.end());
        directory.insert(directory.end(), extra.begin(), extra.end());
    }
    sink_.Write(directory.data(), directory.size());

    std::vector<uint8_t> end;
    const uint64_t count = members_.size();
    const bool zip64 = directoryStart >= kMarked32 || directory.size() >= kMarked32 || count >= kMarked16;
    if (zip64) {
        // The Zip64 end record and its locator stand before the end record.
        const uint64_t recordStart = sink_.Position();
        PutLE32(end, 0x06064B50u);
        PutLE64(end, 44);  // the record's size after this field
        PutLE16(end, kVersionMadeBy);
        PutLE16(end, kVersionZip64);
        PutLE32(end, 0);  // this disk
        PutLE32(end, 0);  // the central directory's disk
        PutLE64(end, count);
        PutLE64(end, count);
        PutLE64(end, directory.size());
        PutLE64(end, directoryStart);
        PutLE32(end, 0x07064B50u);
        PutLE32(end, 0);  // the Zip64 end record's disk
        PutLE64(end, recordStart);
        PutLE32(end, 1);  // disks in all
    }
    PutLE32(end, EndRecordSignature());
    PutLE16(end, 0);  // this disk
    PutLE16(end, 0);  // the central directory's disk
    const uint16_t count16 = static_cast<uint16_t>(std::min(count, kMarked16));
    PutLE16(end, count16);
    PutLE16(end, count16);
    PutLE32(end, Field32(directory.size()));
    PutLE32(end, Field32(directoryStart));
    PutLE16(end, 0);  // no comment
    sink_.Write(end.data(), end.size());
}
