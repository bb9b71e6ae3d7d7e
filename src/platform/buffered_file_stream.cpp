// The buffered file stream of the batch extractor.
#include "platform/buffered_file_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/file_stream.h"

// Keeps one buffer that serves either reading or writing, as writing_ tells. The logical position
// is bufferStart_ + cursor_ in both modes, while the file pointer stands at bufferStart_ + length_
// when reading and at bufferStart_ when writing; the arithmetic of the methods rests on this. Read
// and Write switch the mode themselves, first flushing pending bytes or dropping what was read
// ahead.
TBufferedFileStream::TBufferedFileStream(const std::string& fileName, uint16_t mode, int32_t bufferSize)
    : fileName_(fileName), buffer_(static_cast<size_t>(std::max<int32_t>(bufferSize, 1))) {
    handle_ = OpenFileHandle(fileName, mode);
}

TBufferedFileStream::~TBufferedFileStream() { Close(); }

bool TBufferedFileStream::Close() {
    if (handle_ == InvalidFileHandle) return true;
    bool ok = FlushBuffer();
    // FileFlush stands left of the && so that it runs even when the buffer could not be written
    // out.
    if (FlushOnClose && written_) ok = FileFlush(handle_) && ok;
    FileClose(handle_);
    handle_ = InvalidFileHandle;
    return ok;
}

bool TBufferedFileStream::FlushBuffer() {
    if (!writing_ || cursor_ == 0) return true;
    const int32_t n = FileWrite(handle_, buffer_.data(), cursor_);
    if (n != cursor_) {
        // Keep the logical position honest: what was refused is gone.
        if (n > 0) bufferStart_ += n;
        cursor_ = 0;
        return false;
    }
    bufferStart_ += n;
    cursor_ = 0;
    return true;
}

void TBufferedFileStream::DropReadBuffer() {
    if (writing_ || length_ == 0) return;
    // The file pointer stands after the buffer; bring it back to the cursor.
    const int64_t logical = bufferStart_ + cursor_;
    // With bufferStart_ 1000, length_ 400 and cursor_ 150 the pointer is at 1400 and goes back to
    // 1150, where the next written byte belongs.
    if (cursor_ != length_) FileSeek(handle_, logical, 0);
    bufferStart_ = logical;
    length_ = 0;
    cursor_ = 0;
}

int32_t TBufferedFileStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || handle_ == InvalidFileHandle) return 0;
    if (writing_) {
        FlushBuffer();
        writing_ = false;
        length_ = 0;
        cursor_ = 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    const auto capacity = static_cast<int32_t>(buffer_.size());
    while (done < count) {
        if (cursor_ < length_) {
            const int32_t n = std::min(count - done, length_ - cursor_);
            std::memcpy(out + done, buffer_.data() + cursor_, static_cast<size_t>(n));
            cursor_ += n;
            done += n;
            continue;
        }
        bufferStart_ += length_;
        length_ = 0;
        cursor_ = 0;
        // The buffer is empty here and the file pointer is at the logical position, so a request
        // of at least a buffer's size can go straight into the caller's memory.
        if (count - done >= capacity) {
            const int32_t n = FileRead(handle_, out + done, count - done);
            if (n <= 0) break;
            bufferStart_ += n;
            done += n;
            continue;
        }
        const int32_t n = FileRead(handle_, buffer_.data(), capacity);
        if (n <= 0) break;
        length_ = n;
    }
    return done;
}

int32_t TBufferedFileStream::Write(const void* buffer, int32_t count) {
    if (count <= 0 || handle_ == InvalidFileHandle) return 0;
    if (!writing_) {
        DropReadBuffer();
        writing_ = true;
    }
    const auto* in = static_cast<const uint8_t*>(buffer);
    const auto capacity = static_cast<int32_t>(buffer_.size());
    int32_t done = 0;
    while (done < count) {
        // Only an empty buffer may be bypassed, or newer bytes would reach the file before older
        // ones. With a capacity of 4096, 100 bytes waiting and 9000 to write, 3996 fill the buffer
        // and the other 5004 go out directly.
        if (cursor_ == 0 && count - done >= capacity) {
            const int32_t want = count - done;
            const int32_t n = FileWrite(handle_, in + done, want);
            if (n > 0) {
                bufferStart_ += n;
                done += n;
                written_ = true;
            }
            if (n != want) return done;
            continue;
        }
        const int32_t n = std::min(count - done, capacity - cursor_);
        std::memcpy(buffer_.data() + cursor_, in + done, static_cast<size_t>(n));
        cursor_ += n;
        done += n;
        written_ = true;
        if (cursor_ == capacity && !FlushBuffer()) return done - n;
    }
    return done;
}

int64_t TBufferedFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t logical = bufferStart_ + cursor_;
    int64_t target = 0;
    switch (origin) {
    case TSeekOrigin::Beginning:
        target = offset;
        break;
    case TSeekOrigin::Current:
        target = logical + offset;
        break;
    case TSeekOrigin::End:
        // The sign of the offset does not matter: in a file of 1000 bytes, 22 and -22 both lead to
        // 978.
        target = Size() - (offset < 0 ? -offset : offset);
        break;
    }
    if (target == logical) return logical;
    // Not while writing: there cursor_ counts the pending bytes, and moving it would change what
    // gets flushed.
    if (!writing_ && target >= bufferStart_ && target <= bufferStart_ + length_) {
        // Still inside what the buffer holds: no need to go to the file.
        cursor_ = static_cast<int32_t>(target - bufferStart_);
        return target;
    }
    MoveFilePointer(target);
    return bufferStart_;
}

bool TBufferedFileStream::MoveFilePointer(int64_t target) {
    // Pending bytes belong at the old bufferStart_, so they must go out before the pointer moves.
    if (writing_ && !FlushBuffer()) throw EWriteError("\nSeek error");
    length_ = 0;
    cursor_ = 0;
    const int64_t reached = FileSeek(handle_, target, 0);
    bufferStart_ = reached < 0 ? target : reached;
    return reached == target;
}

// The buffer serves this only when it holds the whole range; otherwise its content is given up for
// a single direct read, which may return fewer bytes. After a successful read the logical position
// is just behind the bytes read.
int32_t TBufferedFileStream::ReadAt(int64_t position, void* buffer, int32_t count) {
    if (count <= 0 || handle_ == InvalidFileHandle) return 0;
    if (!writing_ && position >= bufferStart_ && position + count <= bufferStart_ + length_) {
        Seek(position, TSeekOrigin::Beginning);
        return Read(buffer, count);
    }
    if (!MoveFilePointer(position)) return 0;
    const int32_t n = FileRead(handle_, buffer, count);
    if (n > 0) bufferStart_ += n;
    return std::max(n, 0);
}

int64_t TBufferedFileStream::Size() {
    if (handle_ == InvalidFileHandle) return 0;
    // The file pointer's place depends on the buffer's state; put it back.
    const int64_t filePointer = writing_ ? bufferStart_ : bufferStart_ + length_;
    const int64_t fileSize = FileSeek(handle_, 0, 2);
    FileSeek(handle_, filePointer, 0);
    // Pending bytes count too: a file of 1000 bytes with 50 more waiting at its end gives 1050.
    return std::max(fileSize, bufferStart_ + cursor_);
}
