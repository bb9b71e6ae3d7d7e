// Extraction of one member into a stream: the local header, the choice of
// decoder by method, the traditional encryption with its password attempts,
// and the CRC-32 check of the result.
#pragma once

#include "archive/catalogue/zip_archive.h"

// Extracts one member; failures are exceptions. A CRC-32 mismatch goes to
// the archive's ItemFailed when it is set, else raises EZipBadCRC.
void DecodeMember(TZipArchive& archive, TZipItem& item, TStream* target);

// The StreamExtractHook the installer installs: DecodeMember when there is a
// target stream, nothing otherwise.
void UnzipHelper(TZipArchive& archive, TZipItem& item, TStream* target);
