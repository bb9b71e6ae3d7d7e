// The archive reader's exceptions. Each carries an error code whose message
// comes from the one error-message table (ArchiveErrorMessage).
#pragma once

#include <cstdint>
#include <string>

#include "platform/exceptions.h"

// Error codes of the table that the reading path raises.
enum TArchiveErrorCode : int {
    errZipVersion = 1,
    errZipInvalidMethod = 2,
    errZipNoExtraction = 3,
    errZipInvalidPassword = 4,
    errZipInvalidFactor = 6,
    errUserAbort = 9,
    errNoSuchDirectory = 19,
    errBadStream = 21,
    errZipBadCRC = 23,
    errArchiveFileNotFound = 25,
    errNoArchive = 27,
    errZipInvalid = 28,
    errArchiveReadError = 29,
    errSpanningNotSupported = 36,
    // Checks of this reader beyond the classic table.
    errZipOverlapped = 100,
    errZipWrongSize = 101,
};

// The text of an error code; an empty text for a code the table lacks.
std::string ArchiveErrorMessage(int code);

class EArchiveException : public Exception {
public:
    // An exception with the table's text for the code.
    explicit EArchiveException(int code) : Exception(ArchiveErrorMessage(code)), ErrorCode(code) {}
    // An exception with a text of its own (code 0).
    explicit EArchiveException(const std::string& message, int code = 0) : Exception(message), ErrorCode(code) {}
    int ErrorCode;
};

class EZipException : public EArchiveException {
public:
    using EArchiveException::EArchiveException;
};

#define STUB_ARCHIVE_ERROR(Name, Base, Code)                 \
    class Name : public Base {                               \
    public:                                                  \
        Name() : Base(Code) {}                               \
    };

STUB_ARCHIVE_ERROR(EUserAbort, EArchiveException, errUserAbort)
STUB_ARCHIVE_ERROR(ENoSuchDirectory, EArchiveException, errNoSuchDirectory)
STUB_ARCHIVE_ERROR(EArchiveFileNotFound, EArchiveException, errArchiveFileNotFound)
STUB_ARCHIVE_ERROR(ENoArchive, EArchiveException, errNoArchive)
STUB_ARCHIVE_ERROR(EBadStream, EArchiveException, errBadStream)
STUB_ARCHIVE_ERROR(ESpanningNotSupported, EArchiveException, errSpanningNotSupported)
STUB_ARCHIVE_ERROR(EZipVersion, EZipException, errZipVersion)
STUB_ARCHIVE_ERROR(EZipNoExtraction, EZipException, errZipNoExtraction)
STUB_ARCHIVE_ERROR(EZipInvalidPassword, EZipException, errZipInvalidPassword)
STUB_ARCHIVE_ERROR(EZipInvalidFactor, EZipException, errZipInvalidFactor)
STUB_ARCHIVE_ERROR(EZipBadCRC, EZipException, errZipBadCRC)
STUB_ARCHIVE_ERROR(EZipInvalid, EZipException, errZipInvalid)
STUB_ARCHIVE_ERROR(EArchiveReadError, EZipException, errArchiveReadError)

STUB_ARCHIVE_ERROR(EZipWrongSize, EZipException, errZipWrongSize)

#undef STUB_ARCHIVE_ERROR

// Two members whose data share bytes; the text names both.
class EZipOverlapped : public EZipException {
public:
    explicit EZipOverlapped(const std::string& names)
        : EZipException(ArchiveErrorMessage(errZipOverlapped) + ": " + names, errZipOverlapped) {}
};

// A method without a decoder: the table's text, or with the method's number
// the words that name it (see UnsupportedMethodText).
class EZipInvalidMethod : public EZipException {
public:
    EZipInvalidMethod() : EZipException(errZipInvalidMethod) {}
    explicit EZipInvalidMethod(uint16_t method);
};

// Raised by a progress check whose answer was to abort. It derives from the
// platform's base exception, not from EArchiveException.
class EAbortProgress : public Exception {
public:
    EAbortProgress() : Exception(ArchiveErrorMessage(errUserAbort)) {}
};
