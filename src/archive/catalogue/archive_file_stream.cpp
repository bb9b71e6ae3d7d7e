// The archive's reading stream.
#include "archive/catalogue/archive_file_stream.h"

#include <algorithm>

// Passes reads and writes on to the buffered file stream, and bounds seeks itself in plain mode.
// The size is taken once, at opening, so file_ must stay declared before size_.
TArchiveFileStream::TArchiveFileStream(const std::string& fileName, uint16_t mode)
    : file_(fileName, mode, kBufferSize), size_(file_.Size()) {}

int32_t TArchiveFileStream::Read(void* buffer, int32_t count) { return file_.Read(buffer, count); }

int32_t TArchiveFileStream::ReadAt(int64_t position, void* buffer, int32_t count) {
    return file_.ReadAt(position, buffer, count);
}

int32_t TArchiveFileStream::Write(const void* buffer, int32_t count) { return file_.Write(buffer, count); }

int64_t TArchiveFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (!PlainMode) return file_.Seek(offset, origin);
    int64_t base = 0;
    if (origin == TSeekOrigin::Current) base = file_.Position();
    if (origin == TSeekOrigin::End) base = size_;
    // In a file of 100 bytes, -150 from the end goes to 0 and 300 from the beginning goes to 100.
    return file_.Seek(std::clamp<int64_t>(base + offset, 0, size_), TSeekOrigin::Beginning);
}
