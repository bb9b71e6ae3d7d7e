// Sealing the installer: the integrity record before the archive receives the
// archive's length and CRC-32 once the archive is complete, and the result is
// checked with the installer's own check.
#pragma once

#include <cstdint>
#include <string>

// Writes the record at recordPosition of the finished file; the archive runs
// from just after the record to the end of the file. Raises EPackError.
void SealArchive(const std::string& hostPath, uint64_t recordPosition);
