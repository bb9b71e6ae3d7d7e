// The memory and file sinks of the archive writer.
#include "byte_sink.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "pack_error.h"

// Appends bytes to a vector or a C file and lets ranges already written be overwritten or dropped.
// The file sink keeps its logical end in position_: Write advances it, Patch returns to it and
// Truncate moves it back without shortening the file. Close therefore has to come last, as it
// alone cuts the file to that length; the destructor only closes the handle.
void TMemorySink::Write(const void* data, size_t count) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + count);
}

void TMemorySink::Patch(uint64_t position, const void* data, size_t count) {
    std::memcpy(bytes_.data() + position, data, count);
}

TFileSink::TFileSink(const std::string& hostPath) : path_(hostPath) {
    file_ = std::fopen(hostPath.c_str(), "wb");
    if (!file_) throw EPackError(hostPath + ": cannot create: " + std::strerror(errno));
}

TFileSink::~TFileSink() {
    if (file_) std::fclose(file_);
}

void TFileSink::Write(const void* data, size_t count) {
    if (count != 0 && std::fwrite(data, 1, count, file_) != count)
        throw EPackError(path_ + ": cannot write: " + std::strerror(errno));
    position_ += count;
}

void TFileSink::SeekTo(uint64_t position) {
    if (SeekFile(file_, position) != 0)
        throw EPackError(path_ + ": cannot seek: " + std::strerror(errno));
}

void TFileSink::Patch(uint64_t position, const void* data, size_t count) {
    SeekTo(position);
    if (std::fwrite(data, 1, count, file_) != count)
        throw EPackError(path_ + ": cannot write: " + std::strerror(errno));
    // Without this the next Write would land right behind the patched bytes.
    SeekTo(position_);
}

void TFileSink::Truncate(uint64_t position) {
    // The bytes beyond are overwritten by what follows, or cut off by Close.
    SeekTo(position);
    position_ = position;
}

void TFileSink::Close() {
    const bool flushed = std::fflush(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    // Cleared before the throw, or the destructor would close the handle again.
    file_ = nullptr;
    if (!flushed || !closed) throw EPackError(path_ + ": cannot write: " + std::strerror(errno));
    std::error_code error;
    // After 100 bytes, Truncate(40) and 10 more, position_ is 50 and the 50 stale bytes go here.
    std::filesystem::resize_file(path_, position_, error);
    if (error) throw EPackError(path_ + ": cannot set its length: " + error.message());
}
