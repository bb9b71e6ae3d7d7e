// The batch extractor's file stream: a file opened by name and read or
// written through a buffer of its own. Reads fill the buffer from the file;
// writes collect in it and reach the file when it is full, before a seek and
// when the stream closes. Transfers of a whole buffer or more bypass it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/stream.h"

inline constexpr int32_t kBatchBufferSize = 8192;

class TBufferedFileStream : public TStream {
public:
    // Opens with a file-layer mode (fmCreate creates or truncates). Raises
    // EFCreateError or EFOpenError when the file cannot be had.
    TBufferedFileStream(const std::string& fileName, uint16_t mode, int32_t bufferSize = kBatchBufferSize);
    ~TBufferedFileStream() override;
    TBufferedFileStream(const TBufferedFileStream&) = delete;
    TBufferedFileStream& operator=(const TBufferedFileStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    // Returns fewer than count when the file refused data.
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    // Reads count bytes at position and leaves the stream after them, like a
    // seek and a read, except that what the buffer does not hold comes from
    // the file as it is asked for, without filling the buffer: for small
    // reads far apart, where each fill would bring a buffer's worth of bytes
    // that nobody reads.
    int32_t ReadAt(int64_t position, void* buffer, int32_t count);

    // Write pending data; false when the file refused it.
    bool FlushBuffer();
    // Write pending data, force it to the device when asked to and anything
    // was written, and close the file; false when any of that failed.
    bool Close();

    FileHandle Handle() const { return handle_; }
    const std::string& FileName() const { return fileName_; }
    // Force written data out to the device when the stream closes.
    bool FlushOnClose = false;

private:
    void DropReadBuffer();
    // Writes what is pending (raising EWriteError when the file refuses it),
    // empties the buffer and puts the file pointer at target; false when the
    // file could not go there.
    bool MoveFilePointer(int64_t target);

    std::string fileName_;
    FileHandle handle_ = InvalidFileHandle;
    std::vector<uint8_t> buffer_;
    // The buffer mirrors the file from bufferStart_. While reading, length_
    // bytes are valid and the file pointer stands after them; while writing,
    // cursor_ bytes wait and the file pointer stands at bufferStart_.
    int64_t bufferStart_ = 0;
    int32_t length_ = 0;
    int32_t cursor_ = 0;
    bool writing_ = false;
    bool written_ = false;
};

// A buffered file stream opened by its (long) file name.
class TLongNameFileStream : public TBufferedFileStream {
public:
    TLongNameFileStream(const std::string& fileName, uint16_t mode, int32_t bufferSize = kBatchBufferSize,
                        bool flushOnClose = false)
        : TBufferedFileStream(fileName, mode, bufferSize) {
        FlushOnClose = flushOnClose;
    }
};
