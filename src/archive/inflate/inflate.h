// The inflate decoder: Deflate (RFC 1951) and Deflate64 data of a ZIP member,
// optionally behind the traditional encryption header. Output goes to a
// stream; the result is the CRC-32 of everything written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/exceptions.h"
#include "platform/stream.h"

struct TInflateSettings {
    bool Deflate64 = false;
    // When not empty the source starts with the 12-byte encryption header.
    std::string DecryptPassword;
    // Its high byte must equal the last decrypted header byte.
    uint32_t HeaderCheck = 0xFFFFFFFFu;
    // Source bytes that stand for 100 percent; -1: the source's whole size.
    int64_t ProgressTotal = 0;
    // Called with a percentage; may raise EAbortProgress to stop the run.
    std::function<void(int percent)> OnReadProgress;
};

// Defective compressed data; the message carries the internal cause.
class EInflateError : public Exception {
public:
    using Exception::Exception;
};

// The encryption header does not fit the password.
class EInflatePasswordError : public Exception {
public:
    using Exception::Exception;
};

// Decode from aSource (at the member's data) into aDest; settings may be null.
// On return the source stands just past the last byte any bit was used of.
// Returns 0 when the progress hook stopped the run.
uint32_t Inflate(TStream* aSource, TStream* aDest, const TInflateSettings* settings);
