// The error-message table: error code and its text. Only the rows that the
// reading path can raise are kept; the writing, spanning and other archive
// kinds' rows have no use in a reader.
#include "archive/format/archive_errors.h"

#include <iterator>

#include "archive/format/method_names.h"

namespace {

struct TErrorRow {
    int code;
    const char* text;
};

constexpr TErrorRow kErrorTable[] = {
    {errZipVersion, "Cannot extract file - newer version required"},
    {errZipInvalidMethod, "Cannot extract file - unsupported compression method"},
    {errZipNoExtraction, "Cannot extract file - no extraction support provided"},
    {errZipInvalidPassword, "Cannot extract file - invalid password"},
    {errZipInvalidFactor, "Invalid Reduce Factor"},
    {errUserAbort, "Process aborted by user"},
    {errNoSuchDirectory, "Directory does not exist"},
    {errBadStream, "Invalid Stream"},
    {errZipBadCRC, "Failed CRC Check"},
    {errArchiveFileNotFound, "File not found"},
    {errNoArchive, "Archive does not exist - FileName is blank"},
    {errZipInvalid, "Invalid file - not a PKZip file"},
    {errArchiveReadError, "Error reading archive"},
    {errSpanningNotSupported, "Spanning not supported by this Archive type"},
    {errZipOverlapped, "Invalid file - members overlap (possible zip bomb)"},
    {errZipWrongSize, "Cannot extract file - size differs from the header"},
};

}  // namespace

std::string ArchiveErrorMessage(int code) {
    for (const TErrorRow& row : kErrorTable)
        if (row.code == code) return row.text;
    return {};
}

EZipInvalidMethod::EZipInvalidMethod(uint16_t method) : EZipException(UnsupportedMethodText(method), errZipInvalidMethod) {}
