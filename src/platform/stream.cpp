// Shared stream behaviour and the memory stream.
#include "platform/stream.h"

#include <algorithm>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/file_stream.h"

// Seeks to the end and then back to where it was, so a caller can ask midway through reading.
// TDiscardStream's Seek ignores its arguments, so there the result is the bytes written so far.
int64_t TStream::Size() {
    const int64_t here = Position();
    const int64_t end = Seek(0, TSeekOrigin::End);
    Seek(here, TSeekOrigin::Beginning);
    return end;
}

// A single Read must deliver everything; a short one raises after its bytes have already moved.
// Count 0 skips the call, so an empty vector's data pointer will do.
void TStream::ReadBuffer(void* buffer, int32_t count) {
    if (count != 0 && Read(buffer, count) != count) throw EReadError(SReadError);
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError(SWriteError);
}

// Writes at this stream's current position in blocks of at most 65536: 150000 bytes go as 65536,
// 65536 and 18928. If the source ends early, the blocks before that are already written.
int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, 65536)));
    int64_t left = count;
    while (left > 0) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(left, static_cast<int64_t>(buffer.size())));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return count;
}

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || position_ >= Size()) return 0;
    const int64_t n = std::min<int64_t>(count, Size() - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return static_cast<int32_t>(n);
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    const size_t end = static_cast<size_t>(position_) + static_cast<size_t>(count);
    // Growing fills a gap with zeros: size 4, position 6 and 2 bytes give size 8, with bytes 4 and
    // 5 zero.
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ = static_cast<int64_t>(end);
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = 0;
    if (origin == TSeekOrigin::Current) base = position_;
    if (origin == TSeekOrigin::End) base = Size();
    // Held at 0 from below but free to pass the end: Read then returns 0 and Write fills the gap.
    position_ = std::max<int64_t>(0, base + offset);
    return position_;
}

void TMemoryStream::Clear() {
    data_.clear();
    position_ = 0;
}

void TMemoryStream::SetSize(int64_t size) {
    data_.resize(static_cast<size_t>(size));
    position_ = std::min(position_, size);
}

void TMemoryStream::LoadFromStream(TStream& source) {
    // Also resets the position to 0, where it stays, since the bytes below go straight into data_.
    Clear();
    source.SetPosition(0);
    const int64_t size = source.Size();
    data_.resize(static_cast<size_t>(size));
    source.ReadBuffer(data_.data(), static_cast<int32_t>(size));
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
    TFileStream file(fileName, fmCreate);
    file.WriteBuffer(data_.data(), static_cast<int32_t>(data_.size()));
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}
