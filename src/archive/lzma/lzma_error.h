// The LZMA decoder's defects: every fault found in the data is one row of
// the table of texts, raised through LzmaCheck and turned into ELzmaError by
// LzmaDecode. Not for broken preconditions, which raise EAssertionFailed.
#pragma once

enum class TLzmaDefect {
    HeaderTruncated,
    PropertiesSize,
    Properties,
    WindowTooLarge,
    FirstByte,
    Truncated,
    DistancePastWindow,
    MarkerBeforeSize,
    DataPastSize,
    StreamShorterThanSize,
    MissingMarker,
};

inline constexpr const char* kLzmaDefectTexts[] = {
    "the LZMA header is cut short [LzmaHeader]",
    "the properties are not 5 bytes long [LzmaHeader]",
    "the properties byte is beyond lc 8, lp 4, pb 4 [LzmaHeader]",
    "the dictionary and the member are both larger than 256 MiB [LzmaHeader]",
    "the range-coded stream does not begin with a zero byte [LzmaHeader]",
    "the compressed data ends inside the stream [LzmaRun]",
    "a match reaches back past the start of the data or the dictionary [LzmaRun]",
    "an end marker where the declared size says data continues [LzmaRun]",
    "the stream goes on past the declared size [LzmaRun]",
    "the end marker comes before the declared size [LzmaRun]",
    "no end marker after the declared size [LzmaRun]",
};

// The defect alone travels up to LzmaDecode, which words the ELzmaError:
// no text is put together where the data is refused.
class EInternalLzmaError {
public:
    explicit EInternalLzmaError(TLzmaDefect defect) : Defect(defect) {}
    const char* what() const { return kLzmaDefectTexts[static_cast<int>(Defect)]; }
    TLzmaDefect Defect;
};

// The one way the decoder rejects data.
[[noreturn]] void LzmaFail(TLzmaDefect defect);

inline void LzmaCheck(bool ok, TLzmaDefect defect) {
    if (!ok) [[unlikely]]
        LzmaFail(defect);
}
