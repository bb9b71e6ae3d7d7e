// Traditional PKWARE decryption: the three-key stream cipher and its 12-byte
// encryption header. TZipDecryptEngine holds the keys and is the one place a
// header is checked and data decrypted; everything else is built on it.
// TDecryptStream decrypts everything read through it: the catalogue face
// reads every encrypted member through one, and the inflate decoder makes
// one when given a password. The batch face runs an engine over its input
// blocks. TZipCryptoDecoder decrypts in place with password retries of its
// own, for a caller that hands the legacy decoder its encrypted bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "archive/format/zip_records.h"
#include "platform/stream.h"

inline constexpr int kEncryptionHeaderSize = 12;

// The three keys and the byte operations on them.
struct TZipKeys {
    uint32_t key0 = 0x12345678u;
    uint32_t key1 = 0x23456789u;
    uint32_t key2 = 0x34567890u;

    // Start afresh and feed the password, one byte per character.
    void Setup(const std::string& password);
    void Update(uint8_t plain);
    uint8_t StreamByte() const {
        const uint32_t t = (key2 & 0xFFFF) | 2;
        return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
    }
    uint8_t DecryptByte(uint8_t cipher) {
        const uint8_t plain = cipher ^ StreamByte();
        Update(plain);
        return plain;
    }
    void DecryptBuffer(uint8_t* buffer, size_t count);
};

// The value whose high byte the decrypted header must end with: the check
// byte is the high byte of the time when sizes follow the data (general-
// purpose flag bit 3), since the CRC-32 is not known when the header is
// written; else the high byte of the CRC-32. Every face takes it from here.
inline uint32_t HeaderCheckValue(uint16_t flags, uint16_t dosTime, uint32_t crc32) {
    return (flags & kFlagDataDescriptor) != 0 ? static_cast<uint32_t>(dosTime) << 16 : crc32;
}

// The header fits when its decrypted twelfth byte is the check value's high byte.
inline bool HeaderFits(uint8_t lastHeaderByte, uint32_t checkValue) {
    return lastHeaderByte == static_cast<uint8_t>(checkValue >> 24);
}

// The one decryption of a member's data: the header checked once, then
// every byte after it decrypted in order, however it is cut into pieces.
class TZipDecryptEngine {
public:
    // True when the 12 header bytes fit the password and check value; the
    // keys then stand ready for the data. The caller's bytes stay unchanged.
    bool VerifyHeader(const uint8_t* header, const std::string& password, uint32_t checkValue);
    // The same without the precondition: any password that gives the check
    // byte fits, the empty one too (the batch face's rule).
    bool TakeHeader(const uint8_t* header, const std::string& password, uint32_t checkValue);
    void Decode(void* buffer, int32_t count);
    bool Ready() const { return ready_; }

private:
    TZipKeys keys_;
    bool ready_ = false;
};

// A read-only stream over a member's data that decrypts what passes through.
// It does not own the wrapped stream.
class TDecryptStream : public TStream {
public:
    TDecryptStream(TStream& source, uint32_t checkValue, const std::string& password);
    // Read and check the 12 header bytes. When they do not fit, the wrapped
    // stream goes back to the first header byte.
    bool ReadAndVerifyHeader();
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // Passed to the wrapped stream; the keys do not follow it.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    bool ReadyForData() const { return ready_; }

private:
    TStream& source_;
    uint32_t checkValue_;
    std::string password_;
    TZipDecryptEngine engine_;
    bool ready_ = false;
};

// In-place decryption with its own password retries, for the legacy methods.
class TZipCryptoDecoder {
public:
    // Asked after each failed try with the decoder and the password that just
    // failed; what the handler leaves there is the next try's password.
    using TPasswordRequest = std::function<void(TZipCryptoDecoder& sender, std::string& password)>;

    TZipCryptoDecoder(const std::string& password, TStream& stream, uint32_t checkValue);
    // Check the header at the stream's position; true, or EZipInvalidPassword.
    bool DecryptHeader();
    void DecodeBuffer(void* buffer, int32_t count);

    std::string Password;
    uint8_t Tries = 3;
    TPasswordRequest OnPasswordNeeded;

private:
    TZipDecryptEngine engine_;
    uint8_t header_[kEncryptionHeaderSize] = {};
    uint32_t checkValue_;
    TStream& stream_;
};
