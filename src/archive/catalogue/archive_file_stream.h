// The archive's reading stream: a buffered file stream with a plain mode, in
// which reads past the end bring fewer bytes and positions are clamped to the
// range from 0 to the file size. The end-record search switches it on. The
// buffer serves the catalogue's many small reads; member data comes in pieces
// as large as the buffer, which pass it by.
#pragma once

#include <memory>
#include <string>

#include "platform/buffered_file_stream.h"

class TArchiveFileStream : public TStream {
public:
    // Raises the platform's open error when the file cannot be opened.
    TArchiveFileStream(const std::string& fileName, uint16_t mode);

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return size_; }
    // A small read at a place of the file, without filling the buffer
    // (TBufferedFileStream::ReadAt); nothing outside the file.
    int32_t ReadAt(int64_t position, void* buffer, int32_t count);

    bool PlainMode = false;

private:
    static constexpr int32_t kBufferSize = 16384;

    TBufferedFileStream file_;
    int64_t size_;
};
