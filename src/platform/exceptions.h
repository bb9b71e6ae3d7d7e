// The platform's exception classes: the base every error derives from and the
// stream and file errors that the file layer raises. Archive code classifies
// failures by these types, so each cause has a class of its own.
#pragma once

#include <exception>
#include <string>

// Base of every error the system raises; carries the message text. It holds
// the text itself rather than deriving from std::runtime_error, whose text
// lives in a second string type that would link the whole of that type's
// code into the installer.
class Exception : public std::exception {
public:
    explicit Exception(const std::string& message) : message_(message) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Reading or writing a stream failed, including a short read or write.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// A file could not be created or opened.
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// An input/output call of the operating system failed; keeps the system's code.
class EInOutError : public Exception {
public:
    EInOutError(const std::string& message, int errorCode) : Exception(message), ErrorCode(errorCode) {}
    int ErrorCode;
};

// A failed internal assertion (a precondition of an object broken by its caller).
class EAssertionFailed : public Exception {
public:
    using Exception::Exception;
};

// The standard texts of the stream errors.
inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SWriteError = "Stream write error";
