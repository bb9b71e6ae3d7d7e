// Streams over platform files.
#include "platform/file_stream.h"

#include "platform/exceptions.h"

// FileRead reports a failure as a negative count, which becomes 0 here, so the result alone
// doesn't tell a failed read from the end of the file.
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

FileHandle OpenFileHandle(const std::string& fileName, uint16_t mode) {
    // fmCreate is 0xFFFF, which has every access and sharing bit set, so it is compared whole
    // before the mode is used as bits.
    if (mode == fmCreate) {
        const FileHandle handle = FileCreate(fileName);
        if (handle == InvalidFileHandle) throw EFCreateError("Cannot create file \"" + HostPath(fileName) + "\"");
        return handle;
    }
    const FileHandle handle = FileOpen(fileName, mode);
    if (handle == InvalidFileHandle) throw EFOpenError("Cannot open file \"" + HostPath(fileName) + "\"");
    return handle;
}

TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
    : THandleStream(OpenFileHandle(fileName, mode)), fileName_(fileName) {}

TFileStream::~TFileStream() {
    // The closing is done here because THandleStream only borrows its handle.
    if (handle_ != InvalidFileHandle) FileClose(handle_);
}
