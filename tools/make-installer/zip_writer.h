// TZipWriter: writes a ZIP archive as the installer reads it. Each member is
// a local header, its data and, at the end, a central-directory header; the
// end record closes the archive. Offsets are sink positions, so an archive
// written into the installer file after the stub counts them from the start
// of the whole file, as the installer's reader wants.
//
// Files are compressed with LZMA or Deflate (stored when that does not
// shrink them; see compressor.h) and encrypted with the traditional PKWARE scheme under the archive
// password. Folders are entries of their own, neither compressed nor
// encrypted. A size or offset that does not fit 32 bits goes into a Zip64
// extra field, and an archive whose directory starts past 4 GiB, or that
// holds 65,535 members or more, gets a Zip64 end record with its locator;
// there are no data descriptors.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/format/zip_records.h"
#include "byte_sink.h"
#include "compressor.h"

// One member to write.
struct TPackEntry {
    std::string Name;            // stored name: "/" between folders, a folder's ends with "/"
    bool Folder = false;
    std::string HostPath;        // the file to read; empty when Content holds the bytes
    std::vector<uint8_t> Content;
    uint64_t Size = 0;           // the content's size as listed; a file that changes is refused
    uint16_t Time = 0;           // MS-DOS time and date
    uint16_t Date = 0;
    uint32_t Attributes = 0;     // faReadOnly, faDirectory, faArchive
};

// What was written for a member, as its central-directory header says.
struct TWrittenMember {
    std::string Name;
    uint16_t VersionNeeded = 0;
    uint16_t Flags = 0;
    uint16_t Method = 0;
    uint16_t Time = 0;
    uint16_t Date = 0;
    uint32_t Crc32 = 0;
    uint64_t CompressedSize = 0;  // with the 12-byte encryption header
    uint64_t Size = 0;
    uint32_t Attributes = 0;
    uint64_t LocalHeaderOffset = 0;
};

class TZipWriter {
public:
    // level: 0 (store everything) to 9, the method's own levels.
    TZipWriter(TByteSink& sink, std::string password, int level, TPackMethod method);
    ~TZipWriter();
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    void Add(const TPackEntry& entry);
    // The central directory and the end record.
    void Finish();

    const std::vector<TWrittenMember>& Members() const { return members_; }
    // Told the number of content bytes each step took in.
    std::function<void(uint64_t bytes)> OnProgress;

private:
    void WriteLocalHeader(const TWrittenMember& member);
    // Writes the member's data: its encryption header, then the content
    // compressed or stored; returns the number of bytes written. Compressing
    // stops early once it has written more than storing would.
    uint64_t WriteData(const TPackEntry& entry, const TWrittenMember& member);

    TByteSink& sink_;
    std::string password_;
    int level_;
    TPackMethod method_;
    // The buffer for the content read, kept for every member.
    std::vector<uint8_t> piece_;
    std::unique_ptr<TCompressor> compressor_;  // made on first use
    std::vector<TWrittenMember> members_;
};

// The eleven filler bytes of a member's encryption header: derived from the
// stored name, the CRC-32 and the size, so that the same package always
// gives the same bytes and different members different ones.
void EncryptionFiller(const std::string& name, uint32_t crc, uint64_t size, uint8_t filler[11]);
