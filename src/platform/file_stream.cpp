// Streams over platform files.
#include "platform/file_stream.h"

#include "platform/exceptions.h"

int32_t THandleStream::Read(void* buffer, int32_t count) {
    const int32_t n = FileRead(handle_, buffer, count);
    return n < 0 ? 0 : n;
}

int32_t THandleStream::Write(const void* buffer, int32_t count) {
    const int32_t n = FileWrite(handle_, buffer, count);
    return n < 0 ? 0 : n;
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
    return FileSeek(handle_, offset, static_cast<int>(origin));
}

TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
    : THandleStream(InvalidFileHandle), fileName_(fileName) {
    if (mode == fmCreate) {
        handle_ = FileCreate(fileName);
        if (handle_ == InvalidFileHandle) throw EFCreateError("Cannot create file \"" + fileName + "\"");
    } else {
        handle_ = FileOpen(fileName, mode);
        if (handle_ == InvalidFileHandle) throw EFOpenError("Cannot open file \"" + fileName + "\"");
    }
}

TFileStream::~TFileStream() {
    if (handle_ != InvalidFileHandle) FileClose(handle_);
}
