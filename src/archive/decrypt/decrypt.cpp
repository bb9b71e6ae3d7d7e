// Traditional PKWARE decryption.
#include "archive/decrypt/decrypt.h"

#include <cstring>

#include "archive/format/archive_errors.h"
#include "archive/format/crc32.h"

// Decrypts member data with three keys that the password seeds and each decrypted byte then
// changes. Bytes must therefore pass through exactly once and in order, beginning with the 12
// header bytes, which leave the keys advanced to the first data byte. The stream and the in-place
// decoder both work through one engine, which refuses data until a header has fitted.
void TZipKeys::Setup(const std::string& password) {
    *this = TZipKeys{};
    for (char c : password) Update(static_cast<uint8_t>(c));
}

void TZipKeys::Update(uint8_t plain) {
    key0 = Crc32UpdateByte(key0, plain);
    // The order matters: key1 takes the low byte of the key0 just updated, and key2 the top byte
    // of this new key1.
    key1 = (key1 + (key0 & 0xFF)) * 134775813u + 1;
    key2 = Crc32UpdateByte(key2, static_cast<uint8_t>(key1 >> 24));
}

void TZipKeys::DecryptBuffer(uint8_t* buffer, size_t count) {
    for (size_t i = 0; i < count; ++i) buffer[i] = DecryptByte(buffer[i]);
}

bool TZipDecryptEngine::VerifyHeader(const uint8_t* header, const std::string& password, uint32_t checkValue) {
    if (password.empty()) throw EAssertionFailed("TZipDecryptEngine.VerifyHeader: need a passphrase");
    return TakeHeader(header, password, checkValue);
}

bool TZipDecryptEngine::TakeHeader(const uint8_t* header, const std::string& password, uint32_t checkValue) {
    // Starting the keys afresh lets the same engine try one password after another.
    keys_.Setup(password);
    uint8_t copy[kEncryptionHeaderSize];
    std::memcpy(copy, header, sizeof copy);
    keys_.DecryptBuffer(copy, sizeof copy);
    // For a check value of 0xA1B2C3D4 the last byte must be 0xA1. A single byte is compared, so a
    // wrong password can fit by chance; DecodeMember's CRC-32 comparison comes after the data.
    ready_ = HeaderFits(copy[kEncryptionHeaderSize - 1], checkValue);
    return ready_;
}

void TZipDecryptEngine::Decode(void* buffer, int32_t count) {
    if (!ready_) throw EAssertionFailed("TZipDecryptEngine.Decode: must successfully call VerifyHeader first");
    if (count > 0) keys_.DecryptBuffer(static_cast<uint8_t*>(buffer), static_cast<size_t>(count));
}

TDecryptStream::TDecryptStream(TStream& source, uint32_t checkValue, const std::string& password)
    : source_(source), checkValue_(checkValue), password_(password) {}

bool TDecryptStream::ReadAndVerifyHeader() {
    uint8_t header[kEncryptionHeaderSize];
    source_.ReadBuffer(header, sizeof header);
    ready_ = engine_.VerifyHeader(header, password_, checkValue_);
    // Lets the next TDecryptStream over the same source, built with another password, read the
    // same 12 bytes.
    if (!ready_) source_.Seek(-kEncryptionHeaderSize, TSeekOrigin::Current);
    return ready_;
}

int32_t TDecryptStream::Read(void* buffer, int32_t count) {
    if (!ready_) throw EAssertionFailed("TDecryptStream.Read: the stream header has not been verified");
    const int32_t n = source_.Read(buffer, count);
    // After a short read the keys advance only by the bytes that came.
    if (n > 0) engine_.Decode(buffer, n);
    return n;
}

int32_t TDecryptStream::Write(const void*, int32_t) {
    throw EAssertionFailed("TDecryptStream.Write: the stream is read-only");
}

int64_t TDecryptStream::Seek(int64_t offset, TSeekOrigin origin) { return source_.Seek(offset, origin); }

TZipCryptoDecoder::TZipCryptoDecoder(const std::string& password, TStream& stream, uint32_t checkValue)
    : Password(password), checkValue_(checkValue), stream_(stream) {}

bool TZipCryptoDecoder::DecryptHeader() {
    const int64_t start = stream_.Position();
    bool fits = false;
    for (unsigned attempt = 0; !fits && attempt < Tries; ++attempt) {
        stream_.SetPosition(start);
        // A short read is not noticed: missing bytes keep what the buffer held.
        stream_.Read(header_, kEncryptionHeaderSize);
        fits = engine_.TakeHeader(header_, Password, checkValue_);
        if (!fits) {
            if (!OnPasswordNeeded) throw EZipInvalidPassword();
            OnPasswordNeeded(*this, Password);
        }
    }
    // Reached without a fit once the tries are used up, or at once when Tries is 0.
    if (!fits) throw EZipInvalidPassword();
    return true;
}

void TZipCryptoDecoder::DecodeBuffer(void* buffer, int32_t count) { engine_.Decode(buffer, count); }
