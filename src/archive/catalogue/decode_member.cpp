// Member extraction: the stored copy here, every other method through the
// method table both faces share, and the decryption of every method.
#include "archive/catalogue/decode_member.h"

#include <algorithm>
#include <optional>

#include "archive/format/archive_errors.h"
#include "archive/format/crc32.h"
#include "archive/decrypt/decrypt.h"
#include "archive/methods/method_table.h"
#include "platform/rounded_percent.h"

namespace {

constexpr int32_t kStoredPiece = 1024;

// When the archive has no password yet, asks PasswordNeeded once. Returns
// the attempts this used (0 or 1); raises EZipInvalidPassword when there is
// still none.
int EnsurePassword(TZipArchive& archive) {
    int attempts = 0;
    if (archive.Password.empty()) {
        std::string answer;
        if (archive.PasswordNeeded) archive.PasswordNeeded(archive, answer);
        if (!answer.empty()) archive.Password = answer;
        attempts = 1;
    }
    if (archive.Password.empty()) throw EZipInvalidPassword();
    return attempts;
}

// Asks PasswordNeeded for another password after a failed check; an empty
// answer gives up. Without the event the password stays as it is.
void AskAnotherPassword(TZipArchive& archive) {
    if (!archive.PasswordNeeded) return;
    std::string answer;
    archive.PasswordNeeded(archive, answer);
    if (answer.empty()) throw EUserAbort();
    archive.Password = answer;
}

// Copies the stored bytes of the member in pieces of 1024, from the archive's
// stream or through the decrypting stream, reporting whole percentages.
class TStoredCopy {
public:
    TStoredCopy(TZipArchive& archive, TStream& target, uint64_t size)
        : archive_(archive), target_(target), size_(size) {}

    void Run(TStream& source) {
        uint8_t piece[kStoredPiece];
        int32_t count = source.Read(piece, NextPiece());
        while (count > 0 && done_ < size_ && !abort_) {
            done_ += static_cast<uint64_t>(count);
            const auto percent = static_cast<uint8_t>(RoundedPercent(static_cast<int64_t>(done_), static_cast<int64_t>(size_)));
            if (percent != lastPercent_) {
                Report(percent);
                lastPercent_ = percent;
            }
            crc_ = Crc32Update(crc_, piece, static_cast<size_t>(count));
            target_.WriteBuffer(piece, count);
            count = source.Read(piece, NextPiece());
        }
    }

    uint32_t Finish() {
        if (lastPercent_ < 100) Report(100);
        if (abort_) throw EUserAbort();
        return ~crc_;
    }

    void Abort() { abort_ = true; }
    bool Aborted() const { return abort_; }

private:
    // The event's answer can only turn abort on: an abort already decided
    // stays.
    void Report(uint8_t percent) {
        bool stop = false;
        if (archive_.OnProgress) archive_.OnProgress(percent, stop);
        abort_ = abort_ || stop;
    }

    int32_t NextPiece() const { return static_cast<int32_t>(std::min<uint64_t>(kStoredPiece, size_ - done_)); }

    TZipArchive& archive_;
    TStream& target_;
    uint64_t size_;
    uint64_t done_ = 0;
    uint32_t crc_ = kCrc32Start;
    uint8_t lastPercent_ = 0;
    bool abort_ = false;
};

// Where a member's data comes from: the archive's stream, or for an
// encrypted member the decrypting stream over it, once its header has taken
// a password. This is the one place the catalogue face decrypts, for every
// method, with its password attempts: when the archive has no password,
// PasswordNeeded is asked once; after each failed check it is asked again
// (an empty answer aborts), up to the archive's attempts, and every answer
// is checked before the member is refused.
class TMemberData {
public:
    TMemberData(TZipArchive& archive, const TZipItem& item, uint32_t checkValue)
        : archive_(archive), size_(item.CompressedSize()) {
        if (!item.Encrypted()) return;
        int attempts = EnsurePassword(archive);
        decrypting_.emplace(archive.Stream(), checkValue, archive.Password);
        while (!decrypting_->ReadAndVerifyHeader() && attempts < archive.PasswordAttempts) {
            AskAnotherPassword(archive);
            decrypting_.emplace(archive.Stream(), checkValue, archive.Password);
            ++attempts;
        }
        if (!decrypting_->ReadyForData()) throw EZipInvalidPassword();
        size_ -= std::min<uint64_t>(size_, kEncryptionHeaderSize);
    }
    TStream& Stream() { return decrypting_ ? static_cast<TStream&>(*decrypting_) : archive_.Stream(); }
    // The compressed bytes behind the encryption header.
    uint64_t Size() const { return size_; }

private:
    TZipArchive& archive_;
    uint64_t size_;
    std::optional<TDecryptStream> decrypting_;
};

uint32_t CopyStored(TZipArchive& archive, TZipItem& item, TStream& target, uint32_t checkValue) {
    TStoredCopy copy(archive, target, item.UncompressedSize());
    // An abort while the password is asked for ends the copy as one during it.
    try {
        TMemberData data(archive, item, checkValue);
        copy.Run(data.Stream());
    } catch (const EUserAbort&) {
        copy.Abort();
    }
    return copy.Finish();
}

// Every other method goes to its decoder through the one method table,
// reporting to the archive's progress events.
uint32_t DecodeCompressed(TZipArchive& archive, const TMethodRow& row, TZipItem& item, TStream& target,
                          uint32_t checkValue) {
    TMemberData data(archive, item, checkValue);
    TMemberCoding coding;
    coding.Flags = item.Flags();
    coding.CompressedSize = data.Size();
    coding.UncompressedSize = item.UncompressedSize();
    coding.OnReadProgress = [&archive](int percent) { archive.CheckProgress(static_cast<uint8_t>(percent)); };
    coding.OnLegacyProgress = archive.OnProgress;
    return DecodeMethod(row, data.Stream(), target, coding);
}

// Passes the member's bytes on to the target and holds them to the size the
// catalogue declares: a byte beyond it fails the member before it is written.
class TDeclaredSizeStream : public TStream {
public:
    TDeclaredSizeStream(TStream& target, uint64_t declared) : target_(target), declared_(declared) {}
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override {
        if (count > 0 && static_cast<uint64_t>(count) > declared_ - written_) throw EZipWrongSize();
        const int32_t n = target_.Write(buffer, count);
        written_ += static_cast<uint64_t>(std::max(n, 0));
        return n;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return target_.Seek(offset, origin); }
    bool Whole() const { return written_ == declared_; }

private:
    TStream& target_;
    uint64_t declared_;
    uint64_t written_ = 0;
};

}  // namespace

void DecodeMember(TZipArchive& archive, TZipItem& item, TStream* target) {
    if (target == nullptr) throw EBadStream();
    // A member without a decoder is named for what it is, before anything is
    // read; the catalogue's method decides, as in the batch extractor.
    const TMethodRow* row = FindMethod(item.Method());
    if (row == nullptr) throw EZipInvalidMethod(item.Method());
    if ((item.VersionNeeded() & 0xFF) > row->maxVersionNeeded) throw EZipVersion();

    TArchiveFileStream& stream = archive.Stream();
    stream.SetPosition(static_cast<int64_t>(item.LocalHeaderOffset()));
    TZipLocalFileHeader local;
    if (!local.Read(stream) || !local.IsValid()) throw EZipInvalid();

    // Stored data is its own size (behind the 12-byte header when encrypted).
    if (row->kind == TDecoderKind::Stored &&
        item.CompressedSize() != item.UncompressedSize() + (item.Encrypted() ? kEncryptionHeaderSize : 0u))
        throw EZipWrongSize();

    const uint32_t checkValue = HeaderCheckValue(local.Flags, local.Time, item.Crc32());
    TDeclaredSizeStream sized(*target, item.UncompressedSize());
    uint32_t crc = 0;
    if (row->kind == TDecoderKind::Stored) crc = CopyStored(archive, item, sized, checkValue);
    else crc = DecodeCompressed(archive, *row, item, sized, checkValue);
    if (crc != checkValue && crc != item.Crc32()) {
        if (!archive.ItemFailed) throw EZipBadCRC();
        archive.ItemFailed(archive, item, kProcessExtract, ecArchive, errZipBadCRC);
        return;
    }
    // A matching CRC-32 proves nothing about bytes that never came.
    if (!sized.Whole()) throw EZipWrongSize();
}

void UnzipHelper(TZipArchive& archive, TZipItem& item, TStream* target) {
    if (target != nullptr) DecodeMember(archive, item, target);
}
