// Streams over platform files. A THandleStream wraps a handle it does not own;
// a TFileStream opens (or creates) a file and closes it when destroyed.
#pragma once

#include <string>

#include "platform/files.h"
#include "platform/stream.h"

// Opens the file with mode, or creates it when mode is fmCreate; raises
// EFOpenError or EFCreateError when the file cannot be had.
FileHandle OpenFileHandle(const std::string& fileName, uint16_t mode);

class THandleStream : public TStream {
public:
    explicit THandleStream(FileHandle handle) : handle_(handle) {}
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    FileHandle Handle() const { return handle_; }

protected:
    FileHandle handle_;
};

class TFileStream : public THandleStream {
public:
    // Raises EFCreateError or EFOpenError when the file cannot be had.
    TFileStream(const std::string& fileName, uint16_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
};
