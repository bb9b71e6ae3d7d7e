// The inflate decoder's internal error: every defect found in the compressed
// data raises it with its text, and Inflate turns it into EInflateError. Not
// for broken preconditions, which raise EAssertionFailed.
#pragma once

#include "platform/exceptions.h"

class EInternalInflateError : public Exception {
public:
    using Exception::Exception;
};

// The one way the decoder rejects data.
[[noreturn]] void InflateFail(const char* text);

inline void InflateCheck(bool ok, const char* text) {
    if (!ok) [[unlikely]]
        InflateFail(text);
}
