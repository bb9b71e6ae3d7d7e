/*
 * Streams the archive once through a CRC-32 and a byte count, writes both into the record in front
 * of it, then reopens the file to check the result; I/O failures gather in ok so that the file is
 * closed before they are raised.
 */
#include "integrity_seal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "archive/format/crc32.h"
#include "archive/format/integrity_record.h"
#include "byte_sink.h"
#include "pack_error.h"
#include "archive/catalogue/zip_archive.h"
#include "platform/file_stream.h"
#include "platform/files.h"

void SealArchive(const std::string& hostPath, uint64_t recordPosition) {
    std::FILE* file = std::fopen(hostPath.c_str(), "r+b");
    if (!file) throw EPackError(hostPath + ": cannot open: " + std::strerror(errno));
    bool ok = SeekFile(file, recordPosition + kIntegrityRecordSize) == 0;
    uint32_t crc = kCrc32Start;
    uint64_t length = 0;
    std::vector<uint8_t> buffer(1 << 20);
    while (ok) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
        crc = Crc32Update(crc, buffer.data(), n);
        length += n;
        // A short read means the end of the file or an error; ferror tells which.
        if (n < buffer.size()) {
            ok = !std::ferror(file);
            break;
        }
    }
    const auto record = IntegrityRecord(length, ~crc);
    // C requires a seek between reading and writing on the same stream.
    ok = ok && SeekFile(file, recordPosition) == 0 &&
         std::fwrite(record.data(), 1, record.size(), file) == record.size();
    // fclose stands first so that it runs even after a failure; it also flushes the record before
    // the check below.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) throw EPackError(hostPath + ": cannot seal: " + std::strerror(errno));

    // Read back as start-up reads it, by a full path in Windows form.
    std::string path = FromHostPath(hostPath);
    if (path.find(':') == std::string::npos && (path.empty() || path[0] != '\\'))
        path = GetCurrentDir() + "\\" + path;
    TFileStream check(path, kArchiveOpenMode);
    if (CheckIntegrity(check) != TIntegrity::Intact)
        throw EPackError(hostPath + ": the integrity record does not read back");
}
