// Where the archive writer puts its bytes: the installer file being written,
// or memory for the inner media archive. Besides appending, the writer goes
// back to fill in a local header's compressed size, and drops a member's
// deflated bytes when storing them turns out smaller.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Moves a C file to a 64-bit position (a plain fseek takes a long, which is
// 32 bits on Windows); 0 on success.
inline int SeekFile(std::FILE* file, uint64_t position) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<long long>(position), SEEK_SET);
#else
    return fseeko(file, static_cast<off_t>(position), SEEK_SET);
#endif
}

class TByteSink {
public:
    virtual ~TByteSink() = default;
    virtual void Write(const void* data, size_t count) = 0;
    // The number of bytes written so far: the position of the next byte.
    virtual uint64_t Position() const = 0;
    // Overwrites count bytes already written at position.
    virtual void Patch(uint64_t position, const void* data, size_t count) = 0;
    // Forgets everything from position on; writing goes on from there.
    virtual void Truncate(uint64_t position) = 0;
};

class TMemorySink : public TByteSink {
public:
    void Write(const void* data, size_t count) override;
    uint64_t Position() const override { return bytes_.size(); }
    void Patch(uint64_t position, const void* data, size_t count) override;
    void Truncate(uint64_t position) override { bytes_.resize(position); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// A new file, created or replaced; Close cuts it to what was written last.
class TFileSink : public TByteSink {
public:
    explicit TFileSink(const std::string& hostPath);
    ~TFileSink() override;
    TFileSink(const TFileSink&) = delete;
    TFileSink& operator=(const TFileSink&) = delete;

    void Write(const void* data, size_t count) override;
    uint64_t Position() const override { return position_; }
    void Patch(uint64_t position, const void* data, size_t count) override;
    void Truncate(uint64_t position) override;
    // Flushes, closes and cuts the file to its written length; raises when
    // any of it failed.
    void Close();

private:
    void SeekTo(uint64_t position);

    std::string path_;
    std::FILE* file_ = nullptr;
    uint64_t position_ = 0;
};
